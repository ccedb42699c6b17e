// Closing a descriptor.
#include "host/unique_fd.h"

#include <unistd.h>

#include <cerrno>

namespace host {

void CloseDescriptor(int fd) { close(fd); }

int CloseReportingError(int fd) { return close(fd) == 0 ? 0 : errno; }

}  // namespace host
