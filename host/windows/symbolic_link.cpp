// Symbolic links on Windows: a link's target read from its reparse data,
// made by CreateSymbolicLinkW where the user may make them; junctions and
// other reparse points are no links an archive stores (EINVAL).
#include "host/symbolic_link.h"

#include "host/windows/native_path.h"

#include <winioctl.h>

#include <cerrno>
#include <cstddef>
#include <vector>

namespace host {

namespace {

// The reparse data of a symbolic link, as FSCTL_GET_REPARSE_POINT gives it.
struct SymbolicLinkData {
  DWORD tag;
  WORD dataLength;
  WORD reserved;
  // Offsets and lengths here count bytes, not characters, and both offsets start at names, which
  // lies 20 bytes into the data.
  WORD substituteOffset;
  WORD substituteLength;
  WORD printOffset;
  WORD printLength;
  ULONG flags;
  WCHAR names[1];
};

// Opens the link itself, not what it points to. On failure it returns nothing and leaves the
// reason in errno.
std::optional<std::string> ReadLinkAtFullPath(const std::string& full) {
  HANDLE handle = windows::OpenNoFollow(windows::LongPath(full), windows::OpenFor::kAttributes);
  if (handle == INVALID_HANDLE_VALUE) return errno = windows::ErrnoOfLastError(), std::nullopt;
  std::vector<std::uint8_t> buffer(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
  DWORD got = 0;
  const BOOL read = DeviceIoControl(handle, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(),
                                    static_cast<DWORD>(buffer.size()), &got, nullptr);
  // The error is taken before CloseHandle, which may change the last error.
  const int error = read ? 0 : windows::ErrnoOfLastError();
  CloseHandle(handle);
  // A failed query that maps to EIO is told as EINVAL, the same answer other reparse points get
  // below; other errors pass unchanged.
  if (!read) return errno = error == EIO ? EINVAL : error, std::nullopt;
  const auto* data = reinterpret_cast<const SymbolicLinkData*>(buffer.data());
  const std::size_t namesAt = offsetof(SymbolicLinkData, names);
  // The header must have arrived whole before its fields count, and the print name must end within
  // the bytes received: offset 0 and length 12 need at least 32.
  if (got < namesAt || data->tag != IO_REPARSE_TAG_SYMLINK ||
      namesAt + data->printOffset + data->printLength > got) {
    return errno = EINVAL, std::nullopt;
  }
  // The print name is the target as shown to users; the substitute name may carry an NT prefix.
  // Byte counts are halved for WCHARs, so a length of 12 gives 6.
  const std::wstring_view printed(data->names + data->printOffset / sizeof(WCHAR), data->printLength / sizeof(WCHAR));
  std::optional<std::string> target = Utf8Text(printed);
  if (!target) errno = EINVAL;
  return target;
}

}  // namespace

std::optional<std::string> ReadLinkAt(int directoryFd, const std::string& name) {
  const std::optional<std::string> full = windows::PathBelow(directoryFd, name);
  if (!full) return errno = EBADF, std::nullopt;
  return ReadLinkAtFullPath(*full);
}

std::optional<std::string> ReadLinkByPath(const std::string& hostPath) {
  return ReadLinkAtFullPath(windows::FullPath(hostPath));
}

// Returns 0 or an errno value instead of setting errno. The time and the owners are accepted but
// not applied.
int MakeLinkAt(int directoryFd, const std::string& target, const std::string& name, FileMoment,
               const std::optional<std::pair<std::uint32_t, std::uint32_t>>&) {
  const std::optional<std::string> full = windows::PathBelow(directoryFd, name);
  if (!full) return EBADF;
  std::wstring wideTarget = WideText(target);
  // Windows does not take "/" as a separator inside a link's stored target, so "../lib/a" is
  // stored as "..\lib\a", and reading the link gives the backslashes back.
  for (wchar_t& c : wideTarget) {
    if (c == L'/') c = L'\\';
  }
  constexpr DWORD kUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE, developer mode
  if (!CreateSymbolicLinkW(windows::LongPath(*full).c_str(), wideTarget.c_str(), kUnprivileged)) {
    return windows::ErrnoOfLastError();
  }
  // A system that says it made the link and made nothing (Wine) made none.
  return GetFileAttributesW(windows::LongPath(*full).c_str()) == INVALID_FILE_ATTRIBUTES ? ENOSYS : 0;
}

// Both names are below the same directory. A file already at the new name is replaced, a directory
// there is not; returns 0 or an errno value.
int RenameAt(int directoryFd, const std::string& from, const std::string& to) {
  const std::optional<std::string> source = windows::PathBelow(directoryFd, from);
  const std::optional<std::string> destination = windows::PathBelow(directoryFd, to);
  if (!source || !destination) return EBADF;
  return MoveFileExW(windows::LongPath(*source).c_str(), windows::LongPath(*destination).c_str(),
                     MOVEFILE_REPLACE_EXISTING)
             ? 0
             : windows::ErrnoOfLastError();
}

}  // namespace host
