// A file's status from the handle under a descriptor: attributes, volume
// serial and file index, sizes, names, times and owner.
#include "host/file_status.h"

#include <aclapi.h>

#include <cerrno>
#include <memory>

#include "host/windows/native_path.h"

namespace host {

namespace {

// FILETIME's 100 ns steps since 1601, as POSIX time.
timespec TimeOf(std::int64_t fileTime) {
  constexpr std::int64_t kUnixEpoch = 116444736000000000;
  const std::int64_t since = fileTime - kUnixEpoch;
  std::int64_t seconds = since / 10000000;
  std::int64_t steps = since % 10000000;
  if (steps < 0) seconds -= 1, steps += 10000000;
  return timespec{static_cast<time_t>(seconds), static_cast<long>(steps * 100)};
}

// The token's user (TokenUser) or the owner it gives what it makes
// (TokenOwner: the Administrators group for an elevated administrator).
std::unique_ptr<std::uint8_t[]> TokenPart(TOKEN_INFORMATION_CLASS part) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return nullptr;
  DWORD size = 0;
  GetTokenInformation(token, part, nullptr, 0, &size);
  std::unique_ptr<std::uint8_t[]> bytes(size > 0 ? new std::uint8_t[size] : nullptr);
  if (!bytes || !GetTokenInformation(token, part, bytes.get(), size, &size)) bytes.reset();
  CloseHandle(token);
  return bytes;
}

bool OwnedByCurrentUser(HANDLE handle) {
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

namespace windows {

std::optional<FileStatus> StatusOfHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  FILE_BASIC_INFO basic;
  FILE_STANDARD_INFO standard;
  if (!GetFileInformationByHandle(handle, &info) ||
      !GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) ||
      !GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard)) {
    errno = ErrnoOfLastError();
    return std::nullopt;
  }
  FileStatus status;
  status.attributes = info.dwFileAttributes;
  status.type = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? FileType::kLink
                : (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0   ? FileType::kDirectory
                : GetFileType(handle) == FILE_TYPE_DISK                     ? FileType::kRegular
                                                                            : FileType::kOther;
  status.identity = {info.dwVolumeSerialNumber,
                     (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  status.size = static_cast<std::uint64_t>(standard.EndOfFile.QuadPart);
  status.allocatedBytes = static_cast<std::uint64_t>(standard.AllocationSize.QuadPart);
  status.links = info.nNumberOfLinks;
  status.modified = TimeOf(basic.LastWriteTime.QuadPart);
  status.changed = TimeOf(basic.ChangeTime.QuadPart);
  status.ownedByCurrentUser = OwnedByCurrentUser(handle);
  return status;
}

}  // namespace windows

std::optional<FileStatus> StatusOf(int fd) {
  HANDLE handle = windows::HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) return errno = EBADF, std::nullopt;
  return windows::StatusOfHandle(handle);
}

std::optional<FileStatus> StatusOfPath(const std::string& hostPath, bool followLink) {
  const std::wstring path = windows::LongPath(hostPath);
  HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES | READ_CONTROL,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
  if (handle == INVALID_HANDLE_VALUE) return errno = windows::ErrnoOfLastError(), std::nullopt;
  std::optional<FileStatus> status = windows::StatusOfHandle(handle);
  CloseHandle(handle);
  return status;
}

}  // namespace host
