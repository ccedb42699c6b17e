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

namespace host {

namespace {

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// O_NOATIME is let only for the owner's files (or any as root).
int OpenUntouched(const char* path) {
  constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
  const int fd = open(path, kFlags | O_NOATIME);
  // Only EPERM earns the second try without O_NOATIME; other failures, such as ELOOP for a link,
  // go back with errno as the first open set it.
  return fd >= 0 || errno != EPERM ? fd : open(path, kFlags);
}

}  // namespace

UniqueFd OpenDirectory(const std::string& hostPath) {
  return UniqueFd(open(hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

UniqueFd OpenSubdirectory(int directoryFd, const std::string& name) {
  return UniqueFd(openat(directoryFd, name.c_str(), kDirectoryFlags));
}

UniqueFd OpenFileByPath(const std::string& hostPath) {
  // PATH_MAX counts the closing null and size() does not, so a path of exactly PATH_MAX bytes is
  // already too long.
  if (hostPath.size() >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return UniqueFd();
  }
  return UniqueFd(OpenUntouched(hostPath.c_str()));
}

int MakeDirectoryAt(int directoryFd, const std::string& name) {
  return mkdirat(directoryFd, name.c_str(), 0755) == 0 ? 0 : errno;
}

int MakeDirectoryByPath(const std::string& hostPath) { return mkdir(hostPath.c_str(), 0777) == 0 ? 0 : errno; }

bool ReadDirectoryNames(int directoryFd, std::vector<std::string>& names) {
  // closedir also closes the descriptor its stream was built on, so the stream gets a duplicate
  // and directoryFd stays open. Both share one read position: the listing starts where directoryFd
  // stands.
  const int copy = dup(directoryFd);
  DIR* dir = copy < 0 ? nullptr : fdopendir(copy);
  if (dir == nullptr) {
    const int error = errno;
    if (copy >= 0) close(copy);
    errno = error;
    return false;
  }
  // readdir returns null at the end and on an error alike; only errno, cleared beforehand, tells
  // them apart.
  errno = 0;
  while (dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.push_back(entry->d_name);
  }
  const int readError = errno;
  closedir(dir);
  errno = readError;
  // On this path names keeps, unsorted, what was read before the error. On success the sort covers
  // the whole vector, entries the caller already had in it included.
  if (readError != 0) return false;
  std::sort(names.begin(), names.end());
  return true;
}

int RemoveFileAt(int directoryFd, const std::string& name) {
  // With flags 0 unlinkat refuses a directory, and a link is removed itself, not its target.
  return unlinkat(directoryFd, name.c_str(), 0) == 0 ? 0 : errno;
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

}  // namespace host
