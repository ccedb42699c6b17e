// Host paths taken one component at a time without following symbolic links.
// To the DOS view a link is never a directory, so a path that passes through
// one names nothing; and walking by components works for paths longer than
// the system's path limit (trees thousands of levels deep).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/file_identity.h"
#include "host/unique_fd.h"

namespace host {

// Opens the directory that holds the last component of host paths. The last
// directory opened is kept, so a run of paths in one directory (an erase
// script's lines) costs one open. One resolver per thread.
class NoFollowResolver {
 public:
  struct Parent {
    int directoryFd;   // owned by the resolver; valid until its next call
    std::string name;  // the last component
  };

  // The directory holding hostPath's last component, reached with no link
  // on the way ("." and ".." taken as they come). nullopt with errno set
  // when a component is missing, is no directory, or is a link (ENOTDIR).
  std::optional<Parent> OpenParent(std::string_view hostPath);

 private:
  void Forget() {
    cachedFd_.reset();
    cachedDirectory_.clear();
  }

  std::string cachedDirectory_;
  UniqueFd cachedFd_;
};

// Erases files by DOS path with the rules of the DOS view, never through a
// link: a directory is refused (EISDIR), so is a read-only file (EACCES); a
// path through a link, or to something the view doesn't show, is not found.
class FileEraser {
 public:
  // 0 or the errno of the failure (ENODEV for an invalid drive).
  int Erase(std::string_view dosPath);

 private:
  NoFollowResolver resolver_;
};

// What a host path names, looked at without following a link at its last
// component (links on the way are followed), for telling which erases may
// run side by side.
enum class EntryKind {
  kMissing,     // nothing at the name
  kUnreadable,  // the name or its directory could not be looked at
  kLink,        // a symbolic link (on Windows any reparse point)
  kRegular,     // a regular file
  kOther,       // a directory or a device
};
struct EntryLook {
  EntryKind kind = EntryKind::kMissing;
  FileIdentity directory;  // of the directory holding a regular file
};
EntryLook LookAtEntry(const std::string& hostPath);

}  // namespace host
