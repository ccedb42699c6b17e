// Closing a descriptor of the C library, and the handle under it.
#include "host/unique_fd.h"

#include <io.h>

#include "host/windows/native_path.h"

namespace host {

void CloseDescriptor(int fd) {
  windows::ForgetPath(fd);
  _close(fd);
}

bool CloseReportingFailure(UniqueFd& fd) {
  windows::ForgetPath(fd.get());
  return _close(fd.release()) == 0;
}

}  // namespace host
