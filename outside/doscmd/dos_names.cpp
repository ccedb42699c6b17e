// DOS name helpers.
#include "outside/doscmd/dos_names.h"

#include <cerrno>
#include <cstring>

#include "host/no_follow_path.h"

namespace doscmd {

bool HasWildcard(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

SplitName SplitDirectory(std::string_view path) {
  std::size_t cut = path.find_last_of("\\/");
  if (cut == std::string_view::npos && path.size() >= 2 && path[1] == ':') cut = 1;
  if (cut == std::string_view::npos) return {std::string_view(), path};
  return {path.substr(0, cut + 1), path.substr(cut + 1)};
}

std::string DescribeFileError(int error, std::string_view name) {
  if (error == host::kKeptAsChanged) return "Kept, changed after the check: " + std::string(name);
  std::string what;
  switch (error) {
    case ENOENT:
    case ENOTDIR: what = "File not found"; break;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: what = "Access denied"; break;
    case ENODEV: what = "Invalid drive"; break;
    default: what = std::strerror(error); break;
  }
  return what + " - " + std::string(name);
}

}  // namespace doscmd
