// DOS name helpers.
#include "outside/doscmd/dos_names.h"

#include <cerrno>
#include <cstring>

#include "host/no_follow_path.h"

namespace doscmd {

std::string DescribeFileError(int error, std::string_view name) {
  std::string what;
  switch (error) {
    case ENOENT:
    case ENOTDIR: what = "File not found"; break;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: what = "Access denied"; break;
    case ENODEV: what = "Invalid drive"; break;
    // A code with no DOS phrase here falls back to the C library's text.
    default: what = std::strerror(error); break;
  }
  return what + " - " + std::string(name);
}

}  // namespace doscmd
