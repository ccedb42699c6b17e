// The entry a name names, as the file system itself compares names.
#include "host/name_lookup.h"

#include "host/windows/native_path.h"

namespace host {

std::optional<std::string> FindEntryName(const std::string& hostDirectory, std::string_view name) {
  if (name.empty() || name.find_first_of("*?") != std::string_view::npos) return std::nullopt;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW(windows::LongPath(hostDirectory + "\\" + std::string(name)).c_str(),
                                   FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return std::nullopt;
  FindClose(search);
  return Utf8Text(found.cFileName);
}

}  // namespace host
