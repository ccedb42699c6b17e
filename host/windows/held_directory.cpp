// Directories held by handles, and the entries of this system's own made,
// moved and removed relative to them (the system's relative opens), never
// through a reparse point.
#include "host/held_directory.h"

#include <aclapi.h>
#include <fcntl.h>
#include <winternl.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/dos_path.h"
#include "host/name_lookup.h"
#include "host/windows/native_path.h"

namespace host {

namespace {

HANDLE DirectoryHandle(int directoryFd) { return windows::HandleOf(directoryFd); }

// Opens name, one component, in the directory the handle is open on (the
// system's own relative open, so that no path above it is looked up again),
// never through a reparse point. INVALID_HANDLE_VALUE on failure, with the
// thread's last error set.
HANDLE OpenBelow(HANDLE directory, std::string_view name, DWORD access, DWORD disposition, DWORD options,
                 DWORD attributes) {
  std::wstring wide = WideText(name);
  if (wide.empty() || wide.find_first_of(L"\\/") != std::wstring::npos || wide.size() * 2 > 0xFFFF) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  UNICODE_STRING ntName;
  ntName.Buffer = wide.data();
  ntName.Length = static_cast<USHORT>(wide.size() * sizeof(wchar_t));
  ntName.MaximumLength = ntName.Length;
  OBJECT_ATTRIBUTES object;
  InitializeObjectAttributes(&object, &ntName, OBJ_CASE_INSENSITIVE, directory, nullptr);
  IO_STATUS_BLOCK io;
  HANDLE handle = INVALID_HANDLE_VALUE;
  const NTSTATUS status =
      NtCreateFile(&handle, access | SYNCHRONIZE, &object, &io, nullptr, attributes,
                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, disposition,
                   options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
  if (status < 0) {
    SetLastError(RtlNtStatusToDosError(status));
    return INVALID_HANDLE_VALUE;
  }
  return handle;
}



// Opens an entry, with errno set on failure.
HANDLE OpenEntry(int directoryFd, const std::string& name, DWORD access, DWORD disposition, DWORD options,
                 DWORD attributes = 0) {
  HANDLE handle = OpenBelow(DirectoryHandle(directoryFd), name, access, disposition, options, attributes);
  if (handle == INVALID_HANDLE_VALUE) errno = windows::ErrnoOfLastError();
  return handle;
}

std::optional<FileIdentity> IdentityOfHandle(HANDLE handle) {
  std::optional<windows::HandleFacts> facts = windows::FactsOfHandle(handle);
  if (!facts) return std::nullopt;
  return facts->identity;
}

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

}  // namespace

UniqueFd HoldWayBack(const std::string& hostPath) {
  HANDLE handle = CreateFileW(windows::LongPath(hostPath).c_str(), FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return errno = windows::ErrnoOfLastError(), UniqueFd();
  std::optional<windows::HandleFacts> facts = windows::FactsOfHandle(handle);
  if (!facts || (facts->attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    CloseHandle(handle);
    errno = ENOTDIR;
    return UniqueFd();
  }
  return UniqueFd(windows::DescriptorOf(handle, _O_RDONLY | _O_BINARY));
}

int ChangeToHeldDirectory(int directoryFd) {
  // By the path the system has for the directory now, which must still
  // lead to it once entered.
  const std::optional<std::string> path = windows::PathOfDescriptor(directoryFd);
  const std::optional<FileIdentity> held = IdentityOfHandle(DirectoryHandle(directoryFd));
  if (!path || !held) return EBADF;
  if (const int error = ChangeDirectory(*path); error != 0) return error;
  const UniqueFd entered = HoldWayBack(".");
  const std::optional<FileIdentity> now = entered.valid() ? IdentityOfHandle(windows::HandleOf(entered.get())) : std::nullopt;
  return now && *now == *held ? 0 : ENOENT;
}

std::optional<std::string> FindEntryNameIn(int directoryFd, std::string_view dosName) {
  const std::optional<std::string> path = windows::PathOfDescriptor(directoryFd);
  return path ? FindEntryName(*path, dosName) : std::nullopt;
}

int WriteAccessIn(int directoryFd) {
  // A probe gone as soon as it is closed: the one answer the access lists,
  // shares and read-only volumes all give together.
  const std::string probe = "~trovex-" + std::to_string(GetCurrentProcessId()) + ".tmp";
  HANDLE handle = OpenEntry(directoryFd, probe, DELETE | FILE_WRITE_DATA, FILE_CREATE,
                            FILE_NON_DIRECTORY_FILE | FILE_DELETE_ON_CLOSE,
                            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY);
  if (handle == INVALID_HANDLE_VALUE) return errno;
  CloseHandle(handle);
  return 0;
}

bool OwnedByCurrentUserAt(int directoryFd, const std::string& name) {
  HANDLE handle = OpenEntry(directoryFd, name, READ_CONTROL | FILE_READ_ATTRIBUTES, FILE_OPEN, 0);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool owned = OwnerIsCurrentUser(handle);
  CloseHandle(handle);
  return owned;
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

UniqueFd CreateFileAt(int directoryFd, const std::string& name) {
  HANDLE handle = OpenEntry(directoryFd, name, GENERIC_WRITE | FILE_READ_ATTRIBUTES | READ_CONTROL | WRITE_DAC,
                            FILE_CREATE, FILE_NON_DIRECTORY_FILE);
  if (handle == INVALID_HANDLE_VALUE) return UniqueFd();
  return UniqueFd(windows::DescriptorOf(handle, _O_WRONLY | _O_BINARY));
}

int RemoveDirectoryAt(int directoryFd, const std::string& name) {
  HANDLE handle = OpenEntry(directoryFd, name, DELETE, FILE_OPEN, FILE_DIRECTORY_FILE);
  if (handle == INVALID_HANDLE_VALUE) return errno;
  FILE_DISPOSITION_INFO disposition{TRUE};
  const bool done = SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
  const int error = done ? 0 : windows::ErrnoOfLastError();
  CloseHandle(handle);
  return error;
}

// The file system's own log keeps a directory's entries.
int SyncDirectory(int) { return 0; }

int MoveEntry(int fromDirectoryFd, const std::string& fromName, int toDirectoryFd, const std::string& toName) {
  HANDLE handle = OpenEntry(fromDirectoryFd, fromName, DELETE | FILE_READ_ATTRIBUTES, FILE_OPEN, 0);
  if (handle == INVALID_HANDLE_VALUE) return errno;
  // The system's own call, which takes the name relative to the directory
  // handle as it is (the Win32 form makes it a path first).
  const std::wstring wide = WideText(toName);
  std::vector<std::uint8_t> bytes(sizeof(FILE_RENAME_INFO) + wide.size() * sizeof(wchar_t));
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(bytes.data());
  rename->ReplaceIfExists = TRUE;
  rename->RootDirectory = DirectoryHandle(toDirectoryFd);
  rename->FileNameLength = static_cast<DWORD>(wide.size() * sizeof(wchar_t));
  std::copy(wide.begin(), wide.end(), rename->FileName);
  IO_STATUS_BLOCK io;
  const NTSTATUS status =
      NtSetInformationFile(handle, &io, rename, static_cast<ULONG>(bytes.size()), FileRenameInformation);
  CloseHandle(handle);
  if (status >= 0) return 0;
  SetLastError(RtlNtStatusToDosError(status));
  return windows::ErrnoOfLastError();
}

}  // namespace host
