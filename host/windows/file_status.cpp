// File status from the handle's information: the file system's attributes
// and three times, the volume serial and file index; no Unix mode, no
// owner. A reparse point (a symbolic link, a junction) is a link.
#include "host/file_status.h"

#include <cerrno>

#include "host/unkept_metadata.h"
#include "host/windows/native_path.h"

namespace host {

namespace {

constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

FileMoment MomentOf(const FILETIME& time) {
  const auto [seconds, nanos] = windows::MomentOf(time);
  return {seconds, nanos};
}

// listedAsLink: the directory listing marks the entry as a reparse point
// (Wine opens the target of a link to a directory even when asked not to).
std::optional<FileStatus> StatusOfHandle(HANDLE handle, bool listedAsLink) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return errno = windows::ErrnoOfLastError(), std::nullopt;
  FileStatus status;
  const DWORD attributes = info.dwFileAttributes;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || listedAsLink) {
    status.kind = FileKind::kLink;
  } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    status.kind = FileKind::kDirectory;
  } else {
    status.kind = GetFileType(handle) == FILE_TYPE_DISK ? FileKind::kRegular : FileKind::kOther;
  }
  status.identity = {info.dwVolumeSerialNumber,
                     (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  status.size = status.kind == FileKind::kDirectory
                    ? 0
                    : (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  status.modified = MomentOf(info.ftLastWriteTime);
  status.dosAttributes = static_cast<std::uint8_t>(attributes & kKeptAttributes);
  status.hasNtfsTimes = true;
  status.accessed = MomentOf(info.ftLastAccessTime);
  status.created = MomentOf(info.ftCreationTime);
  if (status.kind == FileKind::kRegular && info.nNumberOfLinks > 1) status.unkept |= kUnkeptHardLink;
  status.links = info.nNumberOfLinks;
  FILE_BASIC_INFO basic;
  if (GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
    status.changed = MomentOf(FILETIME{basic.ChangeTime.LowPart, static_cast<DWORD>(basic.ChangeTime.HighPart)});
  }
  FILE_STANDARD_INFO standard;
  if (GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard)) {
    status.allocatedBytes = static_cast<std::uint64_t>(standard.AllocationSize.QuadPart);
  }
  return status;
}

std::optional<FileStatus> StatusAtFullPath(const std::string& full, bool follow) {
  const std::wstring path = windows::LongPath(full);
  HANDLE handle = follow ? windows::OpenFollowing(path, windows::OpenFor::kAttributes)
                         : windows::OpenNoFollow(path, windows::OpenFor::kAttributes);
  if (handle == INVALID_HANDLE_VALUE) return errno = windows::ErrnoOfLastError(), std::nullopt;
  std::optional<FileStatus> status = StatusOfHandle(handle, !follow && windows::ListedAsReparsePoint(full));
  CloseHandle(handle);
  return status;
}

}  // namespace

std::optional<FileStatus> StatusOf(int fd) {
  HANDLE handle = windows::HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) return errno = EBADF, std::nullopt;
  return StatusOfHandle(handle, false);
}

std::optional<FileStatus> StatusAt(int directoryFd, const std::string& name) {
  const std::optional<std::string> full = windows::PathBelow(directoryFd, name);
  if (!full) return errno = EBADF, std::nullopt;
  return StatusAtFullPath(*full, false);
}

std::optional<FileStatus> StatusOfPath(const std::string& hostPath) {
  return StatusAtFullPath(windows::FullPath(hostPath), true);
}

std::optional<FileStatus> LinkStatusOfPath(const std::string& hostPath) {
  return StatusAtFullPath(windows::FullPath(hostPath), false);
}

}  // namespace host
