// Directory-relative work on Windows: the path the system gives a
// directory's handle, joined with the name, opened without following a
// reparse point. The directories are held (opened so that no one renames
// or removes them), so that path leads where the handle does.
#include "host/directory_fd.h"

#include <aclapi.h>
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>

#include "host/dos_path.h"
#include "host/file_open.h"
#include "host/name_lookup.h"
#include "host/windows/native_path.h"

namespace host {

namespace {

// A held directory at a full path; follow: reparse points at the last
// component followed (a path the user gave), else refused (ELOOP).
UniqueFd OpenHeldDirectory(const std::string& full, bool follow) {
  const std::wstring path = windows::LongPath(full);
  HANDLE handle = follow ? windows::OpenFollowing(path, windows::OpenFor::kPinnedDirectory)
                         : windows::OpenNoFollow(path, windows::OpenFor::kPinnedDirectory);
  if (handle == INVALID_HANDLE_VALUE) return errno = windows::ErrnoOfLastError(), UniqueFd();
  const std::optional<windows::HandleFacts> facts = windows::FactsOfHandle(handle);
  int error = 0;
  if (!facts) {
    error = windows::ErrnoOfLastError();
  } else if (!follow && ((facts->attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || windows::ListedAsReparsePoint(full))) {
    error = ELOOP;
  } else if ((facts->attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    error = ENOTDIR;
  }
  if (error != 0) {
    CloseHandle(handle);
    return errno = error, UniqueFd();
  }
  UniqueFd fd(windows::DescriptorOf(handle, _O_RDONLY));
  if (fd.valid()) windows::RememberPath(fd.get(), full);
  return fd;
}

int ResultOf(BOOL done) { return done ? 0 : windows::ErrnoOfLastError(); }

using windows::OpenBelowHow;

// Everyone may go on with the file meanwhile, as a look at it on POSIX
// keeps no one out.
constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

constexpr OpenBelowHow kForEntering{FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES, kShareAll,
                                    FILE_DIRECTORY_FILE | FILE_OPEN_FOR_BACKUP_INTENT};
constexpr OpenBelowHow kForErasing{DELETE | FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN_FOR_BACKUP_INTENT};


}  // namespace

UniqueFd OpenDirectory(const std::string& hostPath) { return OpenHeldDirectory(windows::FullPath(hostPath), true); }

UniqueFd OpenSubdirectory(int directoryFd, const std::string& name) {
  const std::optional<std::string> full = windows::PathBelow(directoryFd, name);
  if (!full) return errno = EBADF, UniqueFd();
  return OpenHeldDirectory(*full, false);
}

// The access time is not kept apart from the read: the system updates it
// lazily, if at all.
UniqueFd OpenFileAt(int directoryFd, const std::string& name, OpenAt) {
  const OpenBelowHow how{GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_NON_DIRECTORY_FILE};
  HANDLE handle = windows::OpenBelow(directoryFd, name, how);
  if (handle != nullptr) handle = windows::NoReparsePoint(handle);
  if (handle == nullptr) return UniqueFd();
  return UniqueFd(windows::DescriptorOf(handle, _O_RDONLY | _O_BINARY));
}

UniqueFd OpenFileByPath(const std::string& hostPath, OpenAt) { return OpenForReadingNoFollow(hostPath); }

int MakeDirectoryAt(int directoryFd, const std::string& name) {
  const std::optional<std::string> full = windows::PathBelow(directoryFd, name);
  if (!full) return EBADF;
  return ResultOf(CreateDirectoryW(windows::LongPath(*full).c_str(), nullptr));
}

int MakeDirectoryByPath(const std::string& hostPath) {
  return ResultOf(CreateDirectoryW(windows::LongPath(hostPath).c_str(), nullptr));
}

bool ReadDirectoryNames(int directoryFd, std::vector<std::string>& names) {
  const std::optional<std::string> directory = windows::PathOfDescriptor(directoryFd);
  if (!directory) return errno = EBADF, false;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW(windows::LongPath(*directory + "\\*").c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return true;
    return errno = windows::ErrnoOfLastError(), false;
  }
  do {
    // A name that is no well-formed UTF-16 can't be written down: invisible.
    std::optional<std::string> name = Utf8Text(found.cFileName);
    if (name && *name != "." && *name != "..") names.push_back(std::move(*name));
  } while (FindNextFileW(search, &found));
  const DWORD ended = GetLastError();
  FindClose(search);
  if (ended != ERROR_NO_MORE_FILES) return errno = EIO, false;
  std::sort(names.begin(), names.end());
  return true;
}

int RemoveFileAt(int directoryFd, const std::string& name) {
  const std::optional<std::string> full = windows::PathBelow(directoryFd, name);
  if (!full) return EBADF;
  return ResultOf(DeleteFileW(windows::LongPath(*full).c_str()));
}

std::optional<FreeSpace> FreeSpaceAt(int directoryFd) {
  const std::optional<std::string> directory = windows::PathOfDescriptor(directoryFd);
  ULARGE_INTEGER available{};
  if (!directory || !GetDiskFreeSpaceExW(windows::LongPath(*directory + "\\").c_str(), &available, nullptr, nullptr)) {
    return std::nullopt;
  }
  return FreeSpace{1, available.QuadPart};
}

std::string AbsolutePath(const std::string& hostPath) { return windows::FullPath(hostPath); }

namespace {

// A part of the process's token: its user (TokenUser) or the owner it gives
// what it makes (TokenOwner: the Administrators group for an elevated
// administrator).
std::unique_ptr<std::uint8_t[]> TokenPart(TOKEN_INFORMATION_CLASS part) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return nullptr;
  DWORD size = 0;
  GetTokenInformation(token, part, nullptr, 0, &size);
  std::unique_ptr<std::uint8_t[]> bytes(size > 0 ? new std::uint8_t[size] : nullptr);
  if (bytes && !GetTokenInformation(token, part, bytes.get(), size, &size)) bytes.reset();
  CloseHandle(token);
  return bytes;
}

bool OwnerIsCurrentUser(HANDLE handle) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                      &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  const std::unique_ptr<std::uint8_t[]> user = TokenPart(TokenUser);
  const std::unique_ptr<std::uint8_t[]> defaultOwner = TokenPart(TokenOwner);
  const bool owned =
      owner != nullptr &&
      ((user && EqualSid(owner, reinterpret_cast<TOKEN_USER*>(user.get())->User.Sid)) ||
       (defaultOwner && EqualSid(owner, reinterpret_cast<TOKEN_OWNER*>(defaultOwner.get())->Owner)));
  LocalFree(descriptor);
  return owned;
}

// The long path of the entry name of a held directory; empty, with errno
// EBADF, when the directory's path is not known.
std::wstring LongPathBelow(int directoryFd, const std::string& name) {
  const std::optional<std::string> full = windows::PathBelow(directoryFd, name);
  if (!full) return errno = EBADF, std::wstring();
  return windows::LongPath(*full);
}

std::optional<FileIdentity> IdentityOfDescriptor(int fd) {
  std::optional<windows::HandleFacts> facts = windows::FactsOfHandle(windows::HandleOf(fd));
  if (!facts) return std::nullopt;
  return facts->identity;
}

}  // namespace

UniqueFd HoldWayBack(const std::string& hostPath) {
  HANDLE handle = CreateFileW(windows::LongPath(hostPath).c_str(), FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return errno = windows::ErrnoOfLastError(), UniqueFd();
  std::optional<windows::HandleFacts> facts = windows::FactsOfHandle(handle);
  if (!facts || (facts->attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    CloseHandle(handle);
    return errno = ENOTDIR, UniqueFd();
  }
  return UniqueFd(windows::DescriptorOf(handle, _O_RDONLY | _O_BINARY));
}

int ChangeToHeldDirectory(int directoryFd) {
  // By the path the directory has now, which must still lead to it once
  // entered.
  const std::optional<std::string> path = windows::PathOfDescriptor(directoryFd);
  const std::optional<FileIdentity> held = IdentityOfDescriptor(directoryFd);
  if (!path || !held) return EBADF;
  if (const int error = ChangeDirectory(*path); error != 0) return error;
  const UniqueFd entered = HoldWayBack(".");
  const std::optional<FileIdentity> now = entered.valid() ? IdentityOfDescriptor(entered.get()) : std::nullopt;
  return now && *now == *held ? 0 : ENOENT;
}

std::optional<std::string> FindEntryNameIn(int directoryFd, std::string_view dosName) {
  const std::optional<std::string> path = windows::PathOfDescriptor(directoryFd);
  return path ? FindEntryName(*path, dosName) : std::nullopt;
}

int WriteAccessIn(int directoryFd) {
  // A probe gone as soon as it is closed: the one answer the access lists,
  // shares and read-only volumes all give together.
  const std::wstring probe = LongPathBelow(directoryFd, "~trovex-" + std::to_string(GetCurrentProcessId()) + ".tmp");
  if (probe.empty()) return errno;
  HANDLE handle = CreateFileW(probe.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return windows::ErrnoOfLastError();
  CloseHandle(handle);
  return 0;
}

bool OwnedByCurrentUserAt(int directoryFd, const std::string& name) {
  const std::wstring path = LongPathBelow(directoryFd, name);
  HANDLE handle = path.empty() ? INVALID_HANDLE_VALUE
                               : CreateFileW(path.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                             OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                             nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool owned = OwnerIsCurrentUser(handle);
  CloseHandle(handle);
  return owned;
}

std::string OwnEntryName(std::string_view base, std::string_view part) {
  return std::string(base) + "." + std::string(part);
}

int MakePrivateDirectoryAt(int directoryFd, const std::string& name) {
  const std::wstring path = LongPathBelow(directoryFd, name);
  if (path.empty()) return errno;
  if (!CreateDirectoryW(path.c_str(), nullptr)) return windows::ErrnoOfLastError();
  return ResultOf(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
}

UniqueFd CreateFileAt(int directoryFd, const std::string& name) {
  const std::wstring path = LongPathBelow(directoryFd, name);
  if (path.empty()) return UniqueFd();
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return errno = windows::ErrnoOfLastError(), UniqueFd();
  return UniqueFd(windows::DescriptorOf(handle, _O_WRONLY | _O_BINARY));
}

int RemoveDirectoryAt(int directoryFd, const std::string& name) {
  const std::wstring path = LongPathBelow(directoryFd, name);
  if (path.empty()) return errno;
  return ResultOf(RemoveDirectoryW(path.c_str()));
}

// The file system's own log keeps a directory's entries.
int SyncDirectory(int) { return 0; }

int MoveEntry(int fromDirectoryFd, const std::string& fromName, int toDirectoryFd, const std::string& toName) {
  const std::wstring from = LongPathBelow(fromDirectoryFd, fromName);
  const std::wstring to = LongPathBelow(toDirectoryFd, toName);
  if (from.empty() || to.empty()) return errno;
  return ResultOf(MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING));
}

UniqueFd OpenDirectoryAt(int directoryFd, const std::string& name) {
  const HANDLE handle = windows::OpenBelow(directoryFd, name, kForEntering);
  if (handle == nullptr) return UniqueFd();
  const std::optional<windows::HandleFacts> facts = windows::FactsOfHandle(handle);
  if (!facts || !facts->IsDirectory()) {
    CloseHandle(handle);
    errno = ENOTDIR;
    return UniqueFd();
  }
  UniqueFd fd(windows::DescriptorOf(handle, _O_RDONLY | _O_BINARY));
  if (const std::optional<std::string> full = windows::PathBelow(directoryFd, name); fd.valid() && full) {
    windows::RememberPath(fd.get(), *full);
  }
  return fd;
}

int EraseNameAt(int directoryFd, const std::string& name, const FileIdentity& identity) {
  const HANDLE handle = windows::OpenBelow(directoryFd, name, kForErasing);
  if (handle == nullptr) return errno;
  const std::optional<windows::HandleFacts> facts = windows::FactsOfHandle(handle);
  int error = 0;
  if (!facts) {
    error = windows::ErrnoOfLastError();
  } else if (facts->identity != identity) {
    error = ESTALE;
  } else {
    error = windows::MarkForDeletion(handle);
  }
  CloseHandle(handle);
  return error;
}

}  // namespace host
