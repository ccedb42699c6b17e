/*
 * Copies the archive into a directory of its own before an update, then either renames that copy
 * back over the archive or deletes it. held_ is set only while a whole copy stands under its final
 * name, and PutBack and Drop act on nothing else. RecoverLeftover belongs before Keep: called
 * later, it would put back the copy just made.
 */
#include "common/kept_archive.h"

#include <cerrno>
#include <optional>
#include <utility>

#include "host/directory_fd.h"
#include "host/fd_io.h"
#include "host/file_copy.h"
#include "host/file_status.h"
#include "host/inherited_acl.h"
#include "host/name_lookup.h"
#include "host/symbolic_link.h"

namespace common {

KeptArchive::KeptArchive(int directoryFd, std::string archiveName, const std::string& subdirectoryName)
    : directoryFd_(directoryFd), archiveName_(std::move(archiveName)),
      directoryName_(host::OwnEntryName("." + subdirectoryName + ".DRS", "kept")) {}

bool KeptArchive::OpenDirectory() {
  keptFd_ = host::OpenSubdirectory(directoryFd_, directoryName_);
  return keptFd_.valid();
}

void KeptArchive::RemoveDirectory() {
  keptFd_.reset();
  host::RemoveDirectoryAt(directoryFd_, directoryName_);
}

bool KeptArchive::RecoverLeftover() {
  // Searched in the current directory, while the other steps go through directoryFd_, so both must
  // be the subdirectory.
  const std::optional<std::string> leftover = host::FindEntryName(".", directoryName_);
  if (!leftover) return true;
  directoryName_ = *leftover;
  if (!OpenDirectory()) return false;
  // A part file was never renamed, so it can't be trusted as whole.
  host::RemoveFileAt(keptFd_.get(), kPartName);
  const std::optional<host::FileStatus> copy = host::StatusAt(keptFd_.get(), kCopyName);
  held_ = copy && copy->kind == host::FileKind::kRegular;
  if (held_) return PutBack();
  RemoveDirectory();
  return true;
}

int KeptArchive::Keep() {
  if (const int error = host::MakePrivateDirectoryAt(directoryFd_, directoryName_); error != 0) return error;
  if (!OpenDirectory()) return errno;
  int error = CopyArchive();
  if (error == 0) error = host::RenameAt(keptFd_.get(), kPartName, kCopyName);
  if (error == 0) error = host::SyncDirectory(keptFd_.get());
  // Both names go, because a failed sync comes after the rename: a copy left as "old" would be put
  // back by the next RecoverLeftover.
  if (error != 0) {
    host::RemoveFileAt(keptFd_.get(), kPartName);
    host::RemoveFileAt(keptFd_.get(), kCopyName);
    RemoveDirectory();
    return error;
  }
  held_ = true;
  return 0;
}

// The archive copied under the part name, with its access and no access
// list inherited from the subdirectory: the copy may be put back as the
// archive. 0 or the errno.
int KeptArchive::CopyArchive() {
  const host::UniqueFd in = host::OpenFileAt(directoryFd_, archiveName_);
  if (!in.valid()) return errno;
  host::UniqueFd out = host::CreateFileAt(keptFd_.get(), kPartName);
  if (!out.valid()) return errno;
  int error = host::DropInheritedAcl(out.get());
  if (error == 0) error = host::CopyAccess(in.get(), out.get());
  if (error == 0) error = host::CopyContent(in.get(), out.get());
  if (error == 0 && !host::SyncToDisk(out.get())) error = errno;
  // Closing can fail too, but an earlier error is the one reported.
  if (!host::CloseReportingFailure(out) && error == 0) error = errno;
  return error;
}

// After a failed move held_ stays true, so the call can be repeated.
bool KeptArchive::PutBack() {
  if (!held_ || host::MoveEntry(keptFd_.get(), kCopyName, directoryFd_, archiveName_) != 0) return false;
  held_ = false;
  RemoveDirectory();
  return true;
}

bool KeptArchive::Drop() {
  // Nothing held counts as success here, whereas PutBack returns false.
  if (!held_) return true;
  if (host::RemoveFileAt(keptFd_.get(), kCopyName) != 0) return false;
  held_ = false;
  RemoveDirectory();
  return true;
}

}  // namespace common
