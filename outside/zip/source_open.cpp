// Walked files opened by path, or by components past the path limit.
#include "outside/zip/source_open.h"

#include <cerrno>

#include "host/directory_fd.h"
#include "host/entry_at.h"
#include "host/no_follow_path.h"
#include "host/symbolic_link.h"
#include "outside/zip/per_thread.h"

namespace zipio {

namespace {

// The directory holding a long path's last component, reached one
// directory at a time (the system refuses such a path whole). Each thread
// keeps its last directory open: files of one directory come in a run.
std::optional<host::NoFollowResolver::Parent> LongPathParent(const std::string& hostPath) {
  static PerThread<host::NoFollowResolver> resolver;
  return resolver.Get().OpenParent(hostPath);
}

}  // namespace

// A path the system takes whole is opened in one call, as the walk saw it
// with no link on the way; only the last component is checked again. The
// access time stays where the system allows: packing a tree would
// otherwise dirty every file it reads.
host::UniqueFd OpenSourceFile(const std::string& hostPath) {
  host::UniqueFd fd = host::OpenFileByPath(hostPath);
  if (fd.valid() || errno != ENAMETOOLONG) return fd;
  auto parent = LongPathParent(hostPath);
  return parent ? host::OpenFileAt(parent->directoryFd, parent->name) : host::UniqueFd();
}

std::optional<std::string> ReadSourceLink(const std::string& hostPath) {
  std::optional<std::string> target = host::ReadLinkByPath(hostPath);
  if (target || errno != ENAMETOOLONG) return target;
  auto parent = LongPathParent(hostPath);
  return parent ? host::ReadLinkAt(parent->directoryFd, parent->name) : std::nullopt;
}

}  // namespace zipio
