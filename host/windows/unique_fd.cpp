// Closing a descriptor of the C library, and the handle under it.
#include "host/unique_fd.h"

#include <io.h>

#include <cerrno>

namespace host {

void CloseDescriptor(int fd) { _close(fd); }

int CloseReportingError(int fd) { return _close(fd) == 0 ? 0 : errno; }

}  // namespace host
