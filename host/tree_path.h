// Paths below a directory held open, taken one exact component at a time
// without following links. The erase and the check before it walk the tree
// this way from the subdirectory's descriptor, so neither depends on what
// the names above the subdirectory lead to, nor on case-insensitive
// look-ups: a name is the very name the walk was given.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/file_identity.h"
#include "host/unique_fd.h"

namespace host {

// Opens, for paths relative to a root directory ("a/b/name"), the directory
// that holds the last component. The chain of directories last opened is
// kept (a bounded number of descriptors), so a run of paths in one
// directory or its neighbours costs few opens. One resolver per thread.
class TreeResolver {
 public:
  // Sees each directory as it is opened: the identity of the directory it
  // is in (the root's own for the root's entries), its name there and its
  // own identity. False refuses it: the walk then fails with ESTALE.
  using DirectorySeen =
      std::function<bool(const FileIdentity& parent, std::string_view name, const FileIdentity& identity)>;

  struct Parent {
    int directoryFd;   // owned by the resolver; valid until its next call
    std::string name;  // the last component
  };

  // rootFd stays the caller's and must outlive the resolver.
  explicit TreeResolver(int rootFd, DirectorySeen seen = {});

  // The root's identity, as DirectorySeen gets it for the root's entries.
  const FileIdentity& rootIdentity() const { return rootIdentity_; }

  // nullopt with errno set: ENOENT when a directory on the way is missing,
  // ENOTDIR when one is a link or no directory, ESTALE when DirectorySeen
  // refused one, EINVAL for an empty name, "." or ".." (and on Windows a
  // name with "\" or ":", which the system would take as more than one
  // component or as a stream of a file).
  std::optional<Parent> OpenParent(std::string_view relativePath);

 private:
  struct Level {
    std::string name;       // its name in the level above
    FileIdentity identity;  // as first opened: a level opened again must still be this directory
    UniqueFd fd;            // closed for levels past the bound; opened again when needed
  };

  int DirectoryFd(std::size_t depth);
  bool Descend(std::string_view component);

  const FileIdentity& IdentityAt(std::size_t depth) const {
    return depth == 0 ? rootIdentity_ : chain_[depth - 1].identity;
  }

  int rootFd_;
  FileIdentity rootIdentity_;
  DirectorySeen seen_;
  std::vector<Level> chain_;
};

}  // namespace host
