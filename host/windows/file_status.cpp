// File status from the handle's information: the file system's attributes
// and three times, the volume serial and file index; no Unix mode, no
// owner. A reparse point (a symbolic link, a junction) is a link.
#include "host/file_status.h"

#include <algorithm>
#include <cerrno>
#include <vector>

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

FileMoment MomentOf(const LARGE_INTEGER& time) {
  return MomentOf(FILETIME{time.LowPart, static_cast<DWORD>(time.HighPart)});
}

// A symbolic link is recorded the one way archives know one, by the Unix
// mode of a link; nothing else on Windows gets a Unix mode.
constexpr std::uint32_t kLinkMode = 0120777;

FileKind KindOf(DWORD attributes, bool disk) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return FileKind::kLink;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return FileKind::kDirectory;
  return disk ? FileKind::kRegular : FileKind::kOther;
}

// The file index of an open handle (FileInternalInformation), without the
// volume's serial number.
std::optional<std::uint64_t> IndexOf(HANDLE handle) {
  constexpr auto kInternalInformation = static_cast<FILE_INFORMATION_CLASS>(6);
  LARGE_INTEGER index{};
  IO_STATUS_BLOCK io{};
  if (NtQueryInformationFile(handle, &io, &index, sizeof index, kInternalInformation) < 0) return std::nullopt;
  return static_cast<std::uint64_t>(index.QuadPart);
}

// The volume serial number of the file fd is open on, told once for a
// noted descriptor (a held directory: its entries are on its volume, but a
// volume mounted there, which is a reparse point and so a link).
std::optional<std::uint64_t> SerialOf(int fd) {
  if (const std::optional<FileIdentity> noted = windows::NotedIdentity(fd)) return noted->device;
  const std::optional<windows::HandleFacts> facts = windows::FactsOfHandle(windows::HandleOf(fd));
  if (!facts) return std::nullopt;
  windows::NoteIdentity(fd, facts->identity);
  return facts->identity.device;
}

// The serial of the volume an open handle is on, asked of the handle.
std::optional<std::uint64_t> SerialOfHandle(HANDLE handle) {
  const std::optional<windows::HandleFacts> facts = windows::FactsOfHandle(handle);
  if (!facts) return std::nullopt;
  return facts->identity.device;
}

// listedAt: the full path whose directory listing tells whether a
// directory opened there is a reparse point (Wine opens the target of a
// link to a directory even when asked not to, but its listing still marks
// the link); empty when the handle's own attributes are to be believed.
// serial: of the volume the file is on.
std::optional<FileStatus> StatusOfHandle(HANDLE handle, const std::string& listedAt, std::uint64_t serial) {
  FILE_BASIC_INFO basic;
  FILE_STANDARD_INFO standard;
  const std::optional<std::uint64_t> index = IndexOf(handle);
  if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) ||
      !GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) || !index) {
    return errno = windows::ErrnoOfLastError(), std::nullopt;
  }
  FileStatus status;
  const DWORD attributes = basic.FileAttributes;
  const bool listedAsLink = !listedAt.empty() && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                            (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 && windows::ListedAsReparsePoint(listedAt);
  status.kind = listedAsLink ? FileKind::kLink : KindOf(attributes, GetFileType(handle) == FILE_TYPE_DISK);
  if (status.kind == FileKind::kLink) status.unixMode = kLinkMode;
  status.identity = {serial, *index};
  status.size = status.kind == FileKind::kDirectory ? 0 : static_cast<std::uint64_t>(standard.EndOfFile.QuadPart);
  status.modified = MomentOf(basic.LastWriteTime);
  status.dosAttributes = static_cast<std::uint8_t>(attributes & kKeptAttributes);
  status.hasNtfsTimes = true;
  status.accessed = MomentOf(basic.LastAccessTime);
  status.created = MomentOf(basic.CreationTime);
  status.changed = MomentOf(basic.ChangeTime);
  status.links = standard.NumberOfLinks;
  if (status.kind == FileKind::kRegular && standard.NumberOfLinks > 1) status.unkept |= kUnkeptHardLink;
  status.allocatedBytes = static_cast<std::uint64_t>(standard.AllocationSize.QuadPart);
  return status;
}

// serial: of the volume, when known; else asked of the handle.
std::optional<FileStatus> StatusOfHandle(HANDLE handle, const std::string& listedAt,
                                         std::optional<std::uint64_t> serial) {
  if (!serial) serial = SerialOfHandle(handle);
  if (!serial) return errno = windows::ErrnoOfLastError(), std::nullopt;
  return StatusOfHandle(handle, listedAt, *serial);
}

std::optional<FileStatus> StatusAtFullPath(const std::string& full, bool follow) {
  const std::wstring path = windows::LongPath(full);
  HANDLE handle = follow ? windows::OpenFollowing(path, windows::OpenFor::kAttributes)
                         : windows::OpenNoFollow(path, windows::OpenFor::kAttributes);
  if (handle == INVALID_HANDLE_VALUE) return errno = windows::ErrnoOfLastError(), std::nullopt;
  std::optional<FileStatus> status = StatusOfHandle(handle, follow ? std::string() : full, std::nullopt);
  const int error = errno;
  CloseHandle(handle);
  errno = error;
  return status;
}

}  // namespace

namespace windows {

std::optional<FileStatus> StatusOfHandle(HANDLE handle) {
  return host::StatusOfHandle(handle, std::string(), std::nullopt);
}

}  // namespace windows

std::optional<FileStatus> StatusOf(int fd) {
  HANDLE handle = windows::HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) return errno = EBADF, std::nullopt;
  const std::optional<std::uint64_t> serial = SerialOf(fd);
  if (!serial) return errno = windows::ErrnoOfLastError(), std::nullopt;
  return StatusOfHandle(handle, std::string(), *serial);
}

std::optional<FileStamp> StampOf(int fd) {
  HANDLE handle = windows::HandleOf(fd);
  FILE_BASIC_INFO basic;
  FILE_STANDARD_INFO standard;
  if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) ||
      !GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard)) {
    return errno = windows::ErrnoOfLastError(), std::nullopt;
  }
  const FileKind kind = KindOf(basic.FileAttributes, GetFileType(handle) == FILE_TYPE_DISK);
  return FileStamp{kind, kind == FileKind::kDirectory ? 0 : static_cast<std::uint64_t>(standard.EndOfFile.QuadPart),
                   MomentOf(basic.LastWriteTime)};
}

// Opened relative to the directory's handle by one exact component (no
// stream, no second component), never through a reparse point.
std::optional<FileStatus> StatusAt(int directoryFd, const std::string& name) {
  const windows::OpenBelowHow how{FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  FILE_OPEN_FOR_BACKUP_INTENT};
  const HANDLE handle = windows::OpenBelow(directoryFd, name, how);
  if (handle == nullptr) return std::nullopt;
  std::optional<FileStatus> status =
      StatusOfHandle(handle, windows::PathBelow(directoryFd, name).value_or(""), SerialOf(directoryFd));
  const int error = errno;
  CloseHandle(handle);
  errno = error;
  return status;
}

std::optional<FileStatus> StatusOfPath(const std::string& hostPath) {
  return StatusAtFullPath(windows::FullPath(hostPath), true);
}

std::optional<FileStatus> LinkStatusOfPath(const std::string& hostPath) {
  return StatusAtFullPath(windows::FullPath(hostPath), false);
}

// The listing's own record of each entry: one call for many entries, where
// a look at each would open it (slow under Wine above all).
bool ReadDirectoryEntries(int directoryFd, std::vector<DirectoryEntry>& entries) {
  HANDLE directory = windows::HandleOf(directoryFd);
  const std::optional<std::uint64_t> serial = SerialOf(directoryFd);
  if (!serial) return errno = EBADF, false;
  std::vector<std::uint8_t> buffer(64 * 1024);
  for (FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;; kind = FileIdBothDirectoryInfo) {
    if (!GetFileInformationByHandleEx(directory, kind, buffer.data(), static_cast<DWORD>(buffer.size()))) {
      if (GetLastError() == ERROR_NO_MORE_FILES) break;
      return errno = windows::ErrnoOfLastError(), false;
    }
    for (std::size_t at = 0;;) {
      const auto* record = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data() + at);
      // A name that is no well-formed UTF-16 can't be written down: invisible.
      std::optional<std::string> name =
          Utf8Text(std::wstring_view(record->FileName, record->FileNameLength / sizeof(WCHAR)));
      if (name && *name != "." && *name != "..") {
        FileStatus status;
        status.kind = KindOf(record->FileAttributes, true);
        if (status.kind == FileKind::kLink) status.unixMode = kLinkMode;
        status.identity = {*serial, static_cast<std::uint64_t>(record->FileId.QuadPart)};
        status.size = status.kind == FileKind::kDirectory ? 0 : static_cast<std::uint64_t>(record->EndOfFile.QuadPart);
        status.modified = MomentOf(record->LastWriteTime);
        status.dosAttributes = static_cast<std::uint8_t>(record->FileAttributes & kKeptAttributes);
        status.hasNtfsTimes = true;
        status.accessed = MomentOf(record->LastAccessTime);
        status.created = MomentOf(record->CreationTime);
        entries.push_back({std::move(*name), status, 0});
      }
      if (record->NextEntryOffset == 0) break;
      at += record->NextEntryOffset;
    }
  }
  std::sort(entries.begin(), entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  return true;
}

}  // namespace host
