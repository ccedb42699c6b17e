// Closing a descriptor.
#include "host/unique_fd.h"

#include <unistd.h>

namespace host {

void CloseDescriptor(int fd) { close(fd); }

bool CloseReportingFailure(UniqueFd& fd) { return close(fd.release()) == 0; }

}  // namespace host
