// Closing a descriptor of the C library, and the handle under it.
#include "host/unique_fd.h"

#include <io.h>

namespace host {

void CloseDescriptor(int fd) { _close(fd); }

bool CloseReportingFailure(UniqueFd& fd) { return _close(fd.release()) == 0; }

}  // namespace host
