// Splitting paths at their last separator.
#include "host/name_parts.h"

namespace host {

SplitName SplitDirectory(std::string_view path) {
  std::size_t cut = path.find_last_of("\\/");
  // The colon itself is the cut, so the cut + 1 below keeps it: "C:X" splits after 2 characters.
  if (cut == std::string_view::npos && path.size() >= 2 && path[1] == ':') cut = 1;
  if (cut == std::string_view::npos) return {std::string_view(), path};
  return {path.substr(0, cut + 1), path.substr(cut + 1)};
}

SplitName SplitHostPath(std::string_view path) {
  const std::size_t slash = path.find_last_of(HostSeparators());
  if (slash == std::string_view::npos) return {".", path};
  // A root keeps its separator: "/", and a drive's "C:\".
  const bool root = slash == 0 || path[slash - 1] == ':';
  return {path.substr(0, root ? slash + 1 : slash), path.substr(slash + 1)};
}

bool HasWildcard(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

}  // namespace host
