// Directories held by handles, and their entries opened, made, renamed and
// removed relative to those handles (the system's relative opens), never
// through a reparse point.
#include "host/held_directory.h"

#include <fcntl.h>
#include <winternl.h>

#include <cerrno>
#include <vector>

#include "host/dos_path.h"
#include "host/name_lookup.h"
#include "host/windows/native_path.h"

namespace host {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE DirectoryHandle(int directoryFd) { return windows::HandleOf(directoryFd); }

// Opens an entry, with errno set on failure.
HANDLE OpenEntry(int directoryFd, const std::string& name, DWORD access, DWORD disposition, DWORD options,
                 DWORD attributes = 0) {
  HANDLE handle = windows::OpenBelow(DirectoryHandle(directoryFd), name, access, disposition, options, attributes);
  if (handle == INVALID_HANDLE_VALUE) errno = windows::ErrnoOfLastError();
  return handle;
}

int ErrnoOr(bool done) { return done ? 0 : windows::ErrnoOfLastError(); }

// Marks the open entry for deletion once its last handle closes; a
// read-only attribute, which POSIX has no like of for the name, goes first.
int RemoveOpened(HANDLE handle) {
  FILE_BASIC_INFO basic;
  if (GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) &&
      (basic.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    basic.FileAttributes &= ~FILE_ATTRIBUTE_READONLY;
    if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic);
  }
  FILE_DISPOSITION_INFO disposition{TRUE};
  const int error = ErrnoOr(SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition));
  CloseHandle(handle);
  return error;
}

int RemoveEntry(int directoryFd, const std::string& name, DWORD options) {
  HANDLE handle = OpenEntry(directoryFd, name, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, FILE_OPEN,
                            options);
  return handle == INVALID_HANDLE_VALUE ? errno : RemoveOpened(handle);
}

// A handle of the reparse point itself is refused: the DOS view never
// enters or reads through one.
UniqueFd DescriptorUnlessReparsePoint(HANDLE handle, int flags) {
  if (handle == INVALID_HANDLE_VALUE) return UniqueFd();
  std::optional<windows::HandleFacts> facts = windows::FactsOfHandle(handle);
  if (!facts || (facts->attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    CloseHandle(handle);
    errno = ELOOP;
    return UniqueFd();
  }
  return UniqueFd(windows::DescriptorOver(handle, flags));
}

}  // namespace

UniqueFd HoldDirectory(const std::string& hostPath, HoldFor purpose) {
  DWORD access = FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
  if (purpose == HoldFor::kWorkIn) access |= FILE_LIST_DIRECTORY | FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY;
  HANDLE handle = CreateFileW(windows::LongPath(hostPath).c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE && purpose == HoldFor::kWorkIn && GetLastError() == ERROR_ACCESS_DENIED) {
    // No right to add entries: held to look them up all the same.
    handle = CreateFileW(windows::LongPath(hostPath).c_str(), access & ~(FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY),
                         kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  }
  if (handle == INVALID_HANDLE_VALUE) return errno = windows::ErrnoOfLastError(), UniqueFd();
  std::optional<windows::HandleFacts> facts = windows::FactsOfHandle(handle);
  if (!facts || (facts->attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    CloseHandle(handle);
    errno = ENOTDIR;
    return UniqueFd();
  }
  return UniqueFd(windows::DescriptorOver(handle, _O_RDONLY));
}

int ChangeToHeldDirectory(int directoryFd) {
  // By the path the system has for the directory now, which must still
  // lead to it once entered.
  const std::optional<std::string> path = windows::PathOfHandle(DirectoryHandle(directoryFd));
  const std::optional<FileStatus> held = StatusOf(directoryFd);
  if (!path || !held) return errno;
  if (const int error = ChangeDirectory(*path); error != 0) return error;
  const std::optional<FileStatus> entered = StatusOfPath(".", true);
  return entered && entered->SameFileAs(*held) ? 0 : ENOENT;
}

std::optional<std::string> FindEntryNameIn(int directoryFd, std::string_view dosName) {
  const std::optional<std::string> path = windows::PathOfHandle(DirectoryHandle(directoryFd));
  return path ? FindEntryName(*path, dosName) : std::nullopt;
}

int WriteAccessIn(int directoryFd) {
  // A probe that is gone as soon as it is closed: the one answer the
  // access lists, shares and read-only volumes all give together.
  const std::string probe = "~trovex-" + std::to_string(GetCurrentProcessId()) + ".tmp";
  HANDLE handle = OpenEntry(directoryFd, probe, DELETE | FILE_WRITE_DATA, FILE_CREATE,
                            FILE_NON_DIRECTORY_FILE | FILE_DELETE_ON_CLOSE,
                            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY);
  if (handle == INVALID_HANDLE_VALUE) return errno;
  CloseHandle(handle);
  return 0;
}

std::optional<std::uint64_t> FreeBytesOn(int fd) {
  std::optional<std::string> path = windows::PathOfHandle(windows::HandleOf(fd));
  if (!path) return std::nullopt;
  // The volume of a file is that of its directory.
  if (const std::optional<FileStatus> status = StatusOf(fd); status && status->type != FileType::kDirectory) {
    path->append("\\..");
  }
  ULARGE_INTEGER available;
  if (!GetDiskFreeSpaceExW((windows::LongPath(*path) + L"\\").c_str(), &available, nullptr, nullptr)) {
    return errno = windows::ErrnoOfLastError(), std::nullopt;
  }
  return available.QuadPart;
}

std::optional<FileStatus> StatusAt(int directoryFd, const std::string& name) {
  HANDLE handle = OpenEntry(directoryFd, name, FILE_READ_ATTRIBUTES | READ_CONTROL, FILE_OPEN, 0);
  if (handle == INVALID_HANDLE_VALUE && errno == EACCES) {
    handle = OpenEntry(directoryFd, name, FILE_READ_ATTRIBUTES, FILE_OPEN, 0);
  }
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<FileStatus> status = windows::StatusOfHandle(handle);
  CloseHandle(handle);
  return status;
}

std::string OwnEntryName(std::string_view base, std::string_view part) {
  return std::string(base) + "." + std::string(part);
}

int MakePrivateDirectoryAt(int directoryFd, const std::string& name) {
  HANDLE handle = OpenEntry(directoryFd, name, FILE_LIST_DIRECTORY, FILE_CREATE, FILE_DIRECTORY_FILE,
                            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  if (handle == INVALID_HANDLE_VALUE) return errno;
  CloseHandle(handle);
  return 0;
}

UniqueFd OpenDirectoryAt(int directoryFd, const std::string& name) {
  return DescriptorUnlessReparsePoint(
      OpenEntry(directoryFd, name,
                FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY,
                FILE_OPEN, FILE_DIRECTORY_FILE),
      _O_RDONLY);
}

UniqueFd OpenFileAt(int directoryFd, const std::string& name) {
  return DescriptorUnlessReparsePoint(
      OpenEntry(directoryFd, name, GENERIC_READ | READ_CONTROL, FILE_OPEN, FILE_NON_DIRECTORY_FILE), _O_RDONLY);
}

UniqueFd CreateFileAt(int directoryFd, const std::string& name) {
  HANDLE handle = OpenEntry(directoryFd, name, GENERIC_WRITE | FILE_READ_ATTRIBUTES | READ_CONTROL | WRITE_DAC,
                            FILE_CREATE, FILE_NON_DIRECTORY_FILE);
  if (handle == INVALID_HANDLE_VALUE) return UniqueFd();
  return UniqueFd(windows::DescriptorOver(handle, _O_WRONLY));
}

int RemoveFileAt(int directoryFd, const std::string& name) {
  return RemoveEntry(directoryFd, name, FILE_NON_DIRECTORY_FILE);
}

int RemoveDirectoryAt(int directoryFd, const std::string& name) {
  return RemoveEntry(directoryFd, name, FILE_DIRECTORY_FILE);
}

int RenameAt(int fromDirectoryFd, const std::string& fromName, int toDirectoryFd, const std::string& toName) {
  HANDLE handle = OpenEntry(fromDirectoryFd, fromName, DELETE | FILE_READ_ATTRIBUTES, FILE_OPEN, 0);
  if (handle == INVALID_HANDLE_VALUE) return errno;
  const std::wstring wide = WideText(toName);
  std::vector<std::uint8_t> bytes(sizeof(FILE_RENAME_INFO) + wide.size() * sizeof(wchar_t));
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(bytes.data());
  rename->ReplaceIfExists = TRUE;
  rename->RootDirectory = DirectoryHandle(toDirectoryFd);
  rename->FileNameLength = static_cast<DWORD>(wide.size() * sizeof(wchar_t));
  std::copy(wide.begin(), wide.end(), rename->FileName);
  const int error = ErrnoOr(SetFileInformationByHandle(handle, FileRenameInfo, rename, static_cast<DWORD>(bytes.size())));
  CloseHandle(handle);
  return error;
}

std::optional<std::string> ReadLinkAt(int, const std::string&) {
  // The DOS view on Windows reads through no reparse point: none is a link
  // whose target it compares.
  errno = EINVAL;
  return std::nullopt;
}

}  // namespace host
