// The archive's mode, from the files it holds and the directories above them.
#include "outside/zip/archive_mode.h"

#include <sys/xattr.h>

namespace zipio {

namespace {

constexpr mode_t kOwnerBits = 0700;

// A file system keeps an access list that says no more than the mode bits
// as the mode bits alone, so any such attribute grants more. NFS version 4
// shows a list of its own form on every file, which is not read: there the
// archive is its owner's alone.
bool HasAccessList(int fd) {
  return fgetxattr(fd, "system.posix_acl_access", nullptr, 0) >= 0 ||
         fgetxattr(fd, "system.nfs4_acl", nullptr, 0) >= 0;
}

}  // namespace

std::uint16_t BitsPastDirectory(int fd, const struct stat& st) {
  if (HasAccessList(fd)) return kOwnerBits;
  std::uint16_t bits = kOwnerBits;
  if ((st.st_mode & S_IXGRP) != 0) bits |= 0070;
  if ((st.st_mode & S_IXOTH) != 0) bits |= 0007;
  return bits;
}

void ArchiveMode::Add(const SourceFile& file, bool hasAccessList) {
  if (file.kind == SourceKind::kDirectory) return;
  const mode_t reached = hasAccessList ? 0 : file.mode & file.wayBits;
  mode_ &= kOwnerBits | reached;
}

}  // namespace zipio
