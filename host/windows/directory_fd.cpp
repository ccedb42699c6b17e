// Directory-relative work on Windows: the path the system gives a
// directory's handle, joined with the name, opened without following a
// reparse point. The directories are held (opened so that no one renames
// or removes them), so that path leads where the handle does.
#include "host/directory_fd.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>

#include "host/file_open.h"
#include "host/windows/handle_below.h"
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
  UniqueFd fd = windows::DescriptorOfHandle(handle, _O_RDONLY);
  if (fd.valid()) windows::RememberPath(fd.get(), full);
  return fd;
}

int ResultOf(BOOL done) { return done ? 0 : windows::ErrnoOfLastError(); }

}  // namespace

UniqueFd OpenDirectory(const std::string& hostPath) { return OpenHeldDirectory(windows::FullPath(hostPath), true); }

UniqueFd OpenSubdirectory(int directoryFd, const std::string& name) {
  const std::optional<std::string> full = windows::PathBelow(directoryFd, name);
  if (!full) return errno = EBADF, UniqueFd();
  return OpenHeldDirectory(*full, false);
}

// At any length. The access time is not kept apart from the read: the
// system updates it lazily, if at all.
UniqueFd OpenFileByPath(const std::string& hostPath) { return OpenForReadingNoFollow(hostPath); }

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
    std::optional<std::string> name = windows::Utf8(found.cFileName);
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

}  // namespace host
