// Paths taken without passing through a reparse point, and the erase built
// on them, on Windows. The directory that holds a path's last component is
// opened and held so that no one renames or removes it; since NTFS renames
// no directory below which a handle is open, the components above it are
// fixed too, and they are checked for reparse points only once it is held.
#include "host/no_follow_path.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>

#include "host/dos_path.h"
#include "host/windows/handle_below.h"
#include "host/windows/native_path.h"

namespace host {

namespace {

// The length of the root of a full path ("C:\", "\\server\share\").
std::size_t RootLength(const std::string& full) {
  if (full.size() >= 3 && full[1] == ':') return 3;
  std::size_t separators = 0;
  for (std::size_t i = 2; i < full.size(); ++i) {
    if (full[i] == '\\' && ++separators == 2) return i + 1;
  }
  return full.size();
}

// True when a component of the full path below its root is a reparse point.
bool PassesReparsePoint(const std::string& full) {
  for (std::size_t at = full.find('\\', RootLength(full)); at != std::string::npos; at = full.find('\\', at + 1)) {
    if (windows::ListedAsReparsePoint(full.substr(0, at))) return true;
  }
  return windows::ListedAsReparsePoint(full);
}

// A descriptor of the directory at a full path, held, reached through no
// reparse point; -1 with errno set (ENOTDIR for a reparse point on the way).
int OpenDirectoryNoFollow(const std::string& full) {
  HANDLE handle = windows::OpenNoFollow(windows::LongPath(full), windows::OpenFor::kPinnedDirectory);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = windows::ErrnoOfLastError();
    return -1;
  }
  std::optional<windows::HandleFacts> facts = windows::FactsOfHandle(handle);
  if (!facts || !facts->IsDirectory() || (full.size() > RootLength(full) && PassesReparsePoint(full))) {
    CloseHandle(handle);
    errno = ENOTDIR;
    return -1;
  }
  const int fd = windows::DescriptorOfHandle(handle, _O_RDONLY).release();
  if (fd >= 0) windows::RememberPath(fd, full);
  return fd;
}

// The directory part of a full path whose last separator is at cut: the
// root keeps its separator.
std::string DirectoryPart(const std::string& full, std::size_t cut) {
  return full.substr(0, cut + 1 <= RootLength(full) ? RootLength(full) : cut);
}

// The identity of the directory at a full path, links followed.
std::optional<FileIdentity> IdentityOfDirectory(const std::string& full) {
  HANDLE handle = windows::OpenFollowing(windows::LongPath(full), windows::OpenFor::kAttributes);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<windows::HandleFacts> facts = windows::FactsOfHandle(handle);
  CloseHandle(handle);
  if (!facts) return std::nullopt;
  return facts->identity;
}

}  // namespace

std::optional<NoFollowResolver::Parent> NoFollowResolver::OpenParent(std::string_view hostPath) {
  const std::string full = windows::FullPath(hostPath);
  const std::size_t cut = full.rfind('\\');
  if (cut == std::string::npos || cut + 1 >= full.size()) {
    errno = EINVAL;  // no name: a root
    return std::nullopt;
  }
  std::string name = full.substr(cut + 1);
  std::string directory = DirectoryPart(full, cut);
  if (directory != cachedDirectory_ || !cachedFd_.valid()) {
    Forget();
    const int fd = OpenDirectoryNoFollow(directory);
    if (fd < 0) return std::nullopt;
    cachedFd_.reset(fd);
    cachedDirectory_ = std::move(directory);
  }
  return Parent{cachedFd_.get(), std::move(name)};
}

int FileEraser::Erase(std::string_view dosPath) {
  std::optional<std::string> hostPath = ToHostPath(dosPath);
  if (!hostPath) return ENODEV;
  std::optional<NoFollowResolver::Parent> parent = resolver_.OpenParent(*hostPath);
  if (!parent) return errno == ENOTDIR ? ENOENT : errno;
  // The directory is held: the full path leads to the entry in it. Opened
  // without following and deleted by that handle, the entry is the link
  // itself, never what it names, and exactly the file whose attributes
  // were read.
  const std::string full = windows::FullPath(*hostPath);
  HANDLE handle = windows::OpenNoFollow(windows::LongPath(full), windows::OpenFor::kDelete);
  if (handle == INVALID_HANDLE_VALUE) return windows::ErrnoOfLastError();
  int error = 0;
  std::optional<windows::HandleFacts> facts = windows::FactsOfHandle(handle);
  if (!facts) {
    error = windows::ErrnoOfLastError();
  } else if (facts->IsDirectory()) {
    error = EISDIR;
  } else if ((facts->attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    error = EACCES;  // kept, as DOS keeps it ("Access denied")
  } else {
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (!SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition)) {
      error = windows::ErrnoOfLastError();
    }
  }
  CloseHandle(handle);
  return error;
}

EntryLook LookAtEntry(const std::string& hostPath) {
  const std::string full = windows::FullPath(hostPath);
  HANDLE handle = windows::OpenNoFollow(windows::LongPath(full), windows::OpenFor::kAttributes);
  if (handle == INVALID_HANDLE_VALUE) {
    return {windows::ErrnoOfLastError() == ENOENT ? EntryKind::kMissing : EntryKind::kUnreadable, {}};
  }
  std::optional<windows::HandleFacts> facts = windows::FactsOfHandle(handle);
  CloseHandle(handle);
  if (!facts) return {EntryKind::kUnreadable, {}};
  if ((facts->attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || windows::ListedAsReparsePoint(full)) {
    return {EntryKind::kLink, {}};
  }
  if ((facts->attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {EntryKind::kOther, {}};
  const std::size_t cut = full.rfind('\\');
  std::optional<FileIdentity> directory = IdentityOfDirectory(DirectoryPart(full, cut));
  if (!directory) return {EntryKind::kUnreadable, {}};
  return {EntryKind::kRegular, *directory};
}

}  // namespace host
