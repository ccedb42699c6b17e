// Directory-relative calls: openat, mkdirat, unlinkat and readdir on a
// duplicate of the descriptor, each refusing a link at the name.
#include "host/directory_fd.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "host/name_lookup.h"

namespace host {

namespace {

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Opens a file to be read; untouched, without moving its access time where
// the system allows (the owner's files, or any as root): packing a tree
// would otherwise dirty the inode of every file it reads.
int OpenForReadingAt(int directoryFd, const char* path, OpenAt how) {
  constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
  int fd = -1;
  if (how == OpenAt::kReadUntouched) {
    fd = openat(directoryFd, path, kFlags | O_NOATIME);
    if (fd >= 0 || errno != EPERM) return fd;
  }
  return openat(directoryFd, path, kFlags);
}

}  // namespace

UniqueFd OpenDirectory(const std::string& hostPath) {
  return UniqueFd(open(hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

UniqueFd OpenSubdirectory(int directoryFd, const std::string& name) {
  return UniqueFd(openat(directoryFd, name.c_str(), kDirectoryFlags));
}

UniqueFd OpenFileAt(int directoryFd, const std::string& name, OpenAt how) {
  return UniqueFd(OpenForReadingAt(directoryFd, name.c_str(), how));
}

UniqueFd OpenFileByPath(const std::string& hostPath, OpenAt how) {
  if (hostPath.size() >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return UniqueFd();
  }
  return UniqueFd(OpenForReadingAt(AT_FDCWD, hostPath.c_str(), how));
}

int MakeDirectoryAt(int directoryFd, const std::string& name) {
  return mkdirat(directoryFd, name.c_str(), 0755) == 0 ? 0 : errno;
}

int MakeDirectoryByPath(const std::string& hostPath) { return mkdir(hostPath.c_str(), 0777) == 0 ? 0 : errno; }

bool ReadDirectoryNames(int directoryFd, std::vector<std::string>& names) {
  const int copy = dup(directoryFd);
  DIR* dir = copy < 0 ? nullptr : fdopendir(copy);
  if (dir == nullptr) {
    const int error = errno;
    if (copy >= 0) close(copy);
    errno = error;
    return false;
  }
  errno = 0;
  while (dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.push_back(entry->d_name);
  }
  const int readError = errno;
  closedir(dir);
  errno = readError;
  if (readError != 0) return false;
  std::sort(names.begin(), names.end());
  return true;
}

int RemoveFileAt(int directoryFd, const std::string& name) {
  return unlinkat(directoryFd, name.c_str(), 0) == 0 ? 0 : errno;
}

int EraseNameAt(int directoryFd, const std::string& name, const FileIdentity&) {
  return RemoveFileAt(directoryFd, name);
}

UniqueFd OpenDirectoryAt(int directoryFd, const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) {
    errno = EINVAL;
    return UniqueFd();
  }
  const int next = openat(directoryFd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (next < 0 && errno == ELOOP) errno = ENOTDIR;
  return UniqueFd(next);
}

std::optional<FreeSpace> FreeSpaceAt(int directoryFd) {
  struct statvfs fs;
  if (fstatvfs(directoryFd, &fs) != 0) return std::nullopt;
  return FreeSpace{fs.f_frsize, fs.f_bavail};
}

std::string AbsolutePath(const std::string& hostPath) {
  char resolved[PATH_MAX];
  return realpath(hostPath.c_str(), resolved) ? std::string(resolved) : hostPath;
}

UniqueFd HoldWayBack(const std::string& hostPath) {
  return UniqueFd(open(hostPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

int ChangeToHeldDirectory(int directoryFd) { return fchdir(directoryFd) == 0 ? 0 : errno; }

std::optional<std::string> FindEntryNameIn(int directoryFd, std::string_view dosName) {
  return FindEntryName("/proc/self/fd/" + std::to_string(directoryFd), dosName);
}

int WriteAccessIn(int directoryFd) { return faccessat(directoryFd, ".", W_OK, AT_EACCESS) == 0 ? 0 : errno; }

bool OwnedByCurrentUserAt(int directoryFd, const std::string& name) {
  struct stat status {};
  return fstatat(directoryFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && status.st_uid == geteuid();
}

std::string OwnEntryName(std::string_view base, std::string_view part) {
  return std::string(base) + "\\" + std::string(part);
}

int MakePrivateDirectoryAt(int directoryFd, const std::string& name) {
  return mkdirat(directoryFd, name.c_str(), 0700) == 0 ? 0 : errno;
}

UniqueFd CreateFileAt(int directoryFd, const std::string& name) {
  return UniqueFd(openat(directoryFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
}

int RemoveDirectoryAt(int directoryFd, const std::string& name) {
  return unlinkat(directoryFd, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

int SyncDirectory(int directoryFd) { return fsync(directoryFd) == 0 ? 0 : errno; }

int MoveEntry(int fromDirectoryFd, const std::string& fromName, int toDirectoryFd, const std::string& toName) {
  return renameat(fromDirectoryFd, fromName.c_str(), toDirectoryFd, toName.c_str()) == 0 ? 0 : errno;
}

}  // namespace host
