// The component walk below a root descriptor, with its cache of the chain of
// directories last opened; each directory opened and looked at through the
// host's entry_at, the same on every host.
#include "host/tree_path.h"

#include <cerrno>

#include "host/entry_at.h"

namespace host {

namespace {

// Descriptors a resolver holds at most; deeper levels are opened again from
// the deepest one held when a path goes back to them.
constexpr std::size_t kHeldLevels = 48;

// The path's directory components, each an exact name; false for an empty
// one, "." or ".." anywhere.
bool SplitComponents(std::string_view path, std::vector<std::string_view>& components) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = path.find('/', start);
    const std::string_view component = path.substr(start, end == std::string_view::npos ? end : end - start);
    if (component.empty() || component == "." || component == "..") return false;
    components.push_back(component);
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

}  // namespace

TreeResolver::TreeResolver(int rootFd, DirectorySeen seen) : rootFd_(rootFd), seen_(std::move(seen)) {
  if (std::optional<FileStatus> status = StatusOf(rootFd)) rootIdentity_ = status->identity;
}

int TreeResolver::DirectoryFd(std::size_t depth) {
  if (depth == 0) return rootFd_;
  Level& level = chain_[depth - 1];
  if (!level.fd.valid()) {
    const int parent = DirectoryFd(depth - 1);
    if (parent < 0) return -1;
    UniqueFd fd = OpenDirectoryAt(parent, level.name);
    if (!fd.valid()) return -1;
    const std::optional<FileStatus> status = StatusOf(fd.get());
    if (!status) return -1;
    if (status->identity != level.identity) {
      errno = ESTALE;
      return -1;
    }
    level.fd = std::move(fd);
  }
  return level.fd.get();
}

bool TreeResolver::Descend(std::string_view component) {
  const int parent = DirectoryFd(chain_.size());
  if (parent < 0) return false;
  std::string name(component);
  UniqueFd fd = OpenDirectoryAt(parent, name);
  if (!fd.valid()) return false;
  const std::optional<FileStatus> status = StatusOf(fd.get());
  if (!status) return false;
  if (seen_ && !seen_(IdentityAt(chain_.size()), name, status->identity)) {
    errno = ESTALE;
    return false;
  }
  // Past the bound only the deepest level keeps its descriptor.
  if (chain_.size() >= kHeldLevels && !chain_.empty()) chain_.back().fd.reset();
  chain_.push_back({std::move(name), status->identity, std::move(fd)});
  return true;
}

std::optional<TreeResolver::Parent> TreeResolver::OpenParent(std::string_view relativePath) {
  std::vector<std::string_view> components;
  if (!SplitComponents(relativePath, components)) {
    errno = EINVAL;
    return std::nullopt;
  }
  const std::string_view name = components.back();
  components.pop_back();
  // Keep the levels this path shares with the chain, then go down from there.
  std::size_t shared = 0;
  while (shared < components.size() && shared < chain_.size() &&
         chain_[shared].name == components[shared]) {
    ++shared;
  }
  chain_.resize(shared);
  for (std::size_t depth = shared; depth < components.size(); ++depth) {
    if (!Descend(components[depth])) {
      chain_.resize(depth);
      return std::nullopt;
    }
  }
  const int fd = DirectoryFd(chain_.size());
  if (fd < 0) return std::nullopt;
  return Parent{fd, std::string(name)};
}

}  // namespace host
