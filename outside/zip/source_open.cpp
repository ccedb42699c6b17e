// Walked files opened by path, or by components past the path limit.
#include "outside/zip/source_open.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <optional>

#include "host/no_follow_path.h"

namespace zipio {

namespace {

// The directory holding a long path's last component, reached by openat
// steps (the kernel refuses such a path whole). Each thread keeps its last
// directory open: files of one directory come in a run.
std::optional<host::NoFollowResolver::Parent> LongPathParent(const std::string& hostPath) {
  thread_local host::NoFollowResolver resolver;
  return resolver.OpenParent(hostPath);
}

}  // namespace

// A path the kernel takes whole is opened in one call, as the walk saw it
// with no link on the way; only the last component is checked again.
int OpenSourceFile(const std::string& hostPath) {
  constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC;
  if (hostPath.size() < PATH_MAX) return open(hostPath.c_str(), kFlags);
  auto parent = LongPathParent(hostPath);
  return parent ? openat(parent->directoryFd, parent->name.c_str(), kFlags) : -1;
}

ssize_t ReadSourceLink(const std::string& hostPath, char* buffer, std::size_t size) {
  if (hostPath.size() < PATH_MAX) return readlink(hostPath.c_str(), buffer, size);
  auto parent = LongPathParent(hostPath);
  return parent ? readlinkat(parent->directoryFd, parent->name.c_str(), buffer, size) : -1;
}

}  // namespace zipio
