// Entries below a directory descriptor on Windows: each opened relative to
// the directory's handle, never through a reparse point, and looked at or
// erased through that handle.
#include "host/entry_at.h"

#include <fcntl.h>

#include <cerrno>

#include "host/windows/handle_below.h"
#include "host/windows/native_path.h"

namespace host {

namespace {

using windows::OpenBelowHow;

// Everyone may go on with the file meanwhile, as a look at it on POSIX
// keeps no one out.
constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Backup intent: a directory opens too, for its status.
constexpr OpenBelowHow kForStatus{FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN_FOR_BACKUP_INTENT};
constexpr OpenBelowHow kForEntering{FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES, kShareAll,
                                    FILE_DIRECTORY_FILE | FILE_OPEN_FOR_BACKUP_INTENT};
constexpr OpenBelowHow kForReading{GENERIC_READ, kShareAll, FILE_NON_DIRECTORY_FILE};
constexpr OpenBelowHow kForErasing{DELETE | FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN_FOR_BACKUP_INTENT};

// The handle's status, closing it.
std::optional<FileStatus> StatusClosing(HANDLE handle) {
  std::optional<FileStatus> status = windows::StatusOfHandle(handle);
  const int error = errno;
  CloseHandle(handle);
  errno = error;
  return status;
}

}  // namespace

std::optional<FileStatus> StatusOf(int fd) {
  const HANDLE handle = windows::HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return std::nullopt;
  }
  return windows::StatusOfHandle(handle);
}

std::optional<FileStatus> StatusAt(int directoryFd, const std::string& name) {
  const HANDLE handle = windows::OpenBelow(directoryFd, name, kForStatus);
  if (handle == nullptr) return std::nullopt;
  return StatusClosing(handle);
}

std::optional<FileStatus> StatusOfPath(const std::string& hostPath) {
  const HANDLE handle = windows::OpenFollowing(windows::LongPath(hostPath), windows::OpenFor::kAttributes);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = windows::ErrnoOfLastError();
    return std::nullopt;
  }
  return StatusClosing(handle);
}

UniqueFd OpenFileAt(int directoryFd, const std::string& name) {
  HANDLE handle = windows::OpenBelow(directoryFd, name, kForReading);
  if (handle != nullptr) handle = windows::NoReparsePoint(handle);
  if (handle == nullptr) return UniqueFd();
  return windows::DescriptorOfHandle(handle, _O_RDONLY);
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
  return windows::DescriptorOfHandle(handle, _O_RDONLY);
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
