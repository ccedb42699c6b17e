// Walked files opened by path, or by components past the path limit.
#include "outside/zip/source_open.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <optional>

#include "host/no_follow_path.h"
#include "outside/zip/per_thread.h"

namespace zipio {

namespace {

// The directory holding a long path's last component, reached by openat
// steps (the kernel refuses such a path whole). Each thread keeps its last
// directory open: files of one directory come in a run.
std::optional<host::NoFollowResolver::Parent> LongPathParent(const std::string& hostPath) {
  static PerThread<host::NoFollowResolver> resolver;
  return resolver.Get().OpenParent(hostPath);
}

}  // namespace

namespace {

// Opens a file to be read without touching its access time where the
// system allows (the owner's files, or any as root): packing a tree would
// otherwise dirty the inode of every file it reads.
int OpenWithoutAccessTime(int directoryFd, const char* path) {
  constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC;
  int fd = openat(directoryFd, path, kFlags | O_NOATIME);
  if (fd < 0 && errno == EPERM) fd = openat(directoryFd, path, kFlags);
  return fd;
}

}  // namespace

// A path the kernel takes whole is opened in one call, as the walk saw it
// with no link on the way; only the last component is checked again.
int OpenSourceFile(const std::string& hostPath) {
  if (hostPath.size() < PATH_MAX) return OpenWithoutAccessTime(AT_FDCWD, hostPath.c_str());
  auto parent = LongPathParent(hostPath);
  return parent ? OpenWithoutAccessTime(parent->directoryFd, parent->name.c_str()) : -1;
}

ssize_t ReadSourceLink(const std::string& hostPath, char* buffer, std::size_t size) {
  if (hostPath.size() < PATH_MAX) return readlink(hostPath.c_str(), buffer, size);
  auto parent = LongPathParent(hostPath);
  return parent ? readlinkat(parent->directoryFd, parent->name.c_str(), buffer, size) : -1;
}

}  // namespace zipio
