// DOS directory search on Windows: the system's listing with its own
// attributes. A reparse point (a symbolic link, a junction, a volume
// mounted in a folder) is never a directory to the DOS view, as a link is
// not on a POSIX host: it is listed as a file, so the walk never enters it.
#include "host/dos_search.h"

#include <cerrno>

#include "host/dos_path.h"
#include "host/dos_search_state.h"
#include "host/name_lookup.h"
#include "host/name_parts.h"
#include "host/windows/native_path.h"

namespace host {

namespace {

std::uint8_t AttributesOf(DWORD native) {
  std::uint8_t attributes = 0;
  const bool reparse = (native & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if ((native & FILE_ATTRIBUTE_DIRECTORY) != 0 && !reparse) attributes |= kDirectory;
  if ((native & FILE_ATTRIBUTE_READONLY) != 0) attributes |= kReadOnly;
  if ((native & FILE_ATTRIBUTE_HIDDEN) != 0) attributes |= kHidden;
  if ((native & FILE_ATTRIBUTE_SYSTEM) != 0) attributes |= kSystem;
  if ((native & FILE_ATTRIBUTE_ARCHIVE) != 0 || reparse) attributes |= kArchive;
  return attributes;
}

long long UnixSeconds(const FILETIME& time) {
  const std::uint64_t ticks = (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  constexpr std::uint64_t kTicksPerSecond = 10000000;
  constexpr std::uint64_t kEpochSeconds = 11644473600;  // from 1601 to 1970
  return static_cast<long long>(ticks / kTicksPerSecond) - static_cast<long long>(kEpochSeconds);
}

DosEntry EntryOf(const WIN32_FIND_DATAW& found, std::string name) {
  DosEntry entry;
  entry.name = std::move(name);
  entry.attributes = AttributesOf(found.dwFileAttributes);
  if ((entry.attributes & kDirectory) == 0) {
    entry.size = static_cast<long long>((static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow);
  }
  entry.mtime = UnixSeconds(found.ftLastWriteTime);
  return entry;
}

struct FindCloser {
  HANDLE handle;
  ~FindCloser() {
    if (handle != INVALID_HANDLE_VALUE) FindClose(handle);
  }
};

}  // namespace

bool DosSearch::First(std::string_view dosPattern, std::uint8_t attributeMask, SearchDetail) {
  State& state = *state_;
  state.entries.clear();
  state.next = 0;
  auto [directory, pattern] = SplitLastComponent(dosPattern);
  if (!ToHostPath(directory)) {
    state.error = ENODEV;
    return false;
  }
  // The whole directory is listed and matched here: the system would also
  // match a pattern against the short 8.3 names. A name without wildcards
  // is asked of the file system, which compares names its own way.
  const std::string listed = HasWildcard(pattern) ? "*" : std::string(pattern);
  std::string base = directory.empty() ? "." : std::string(directory);
  WIN32_FIND_DATAW found;
  FindCloser search{FindFirstFileExW(windows::LongPath(base + "\\" + listed).c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH)};
  if (search.handle == INVALID_HANDLE_VALUE) {
    state.error = GetLastError() == ERROR_FILE_NOT_FOUND ? ENOENT : windows::ErrnoOfLastError();
    return false;
  }
  do {
    std::optional<std::string> name = Utf8Text(found.cFileName);
    if (!name || !IsDosAddressable(*name)) continue;
    if (listed == "*" && !MatchesDosPattern(pattern, *name)) continue;
    DosEntry entry = EntryOf(found, std::move(*name));
    if (MaskAdmits(entry.attributes, attributeMask)) state.entries.push_back(std::move(entry));
  } while (FindNextFileW(search.handle, &found));
  state.error = state.entries.empty() ? ENOENT : 0;
  return !state.entries.empty();
}

std::optional<std::uint8_t> FileAttributes(std::string_view dosPath) {
  if (!ToHostPath(dosPath)) {
    errno = ENODEV;
    return std::nullopt;
  }
  // The attributes of a link or junction itself, never of what it names.
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(windows::LongPath(dosPath).c_str(), GetFileExInfoStandard, &data)) {
    errno = windows::ErrnoOfLastError();
    return std::nullopt;
  }
  return AttributesOf(data.dwFileAttributes);
}

}  // namespace host
