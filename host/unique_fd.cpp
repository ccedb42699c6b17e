// Closing a descriptor.
#include "host/unique_fd.h"

#include <unistd.h>

namespace host {

void CloseDescriptor(int fd) { close(fd); }

}  // namespace host
