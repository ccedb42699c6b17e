#include "common/kept_archive.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string_view>
#include <utility>

#include "host/fd_io.h"
#include "host/inherited_acl.h"
#include "host/name_lookup.h"

namespace common {

namespace {

// Copies the open file in to out: a reflink where the file system shares
// blocks, else the bytes. A copy, not a link: an archiver that rewrites its
// archive in place must not change the kept one with it.
bool CopyContent(int in, int out) {
  if (ioctl(out, FICLONE, in) == 0) return true;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = read(in, buffer, sizeof buffer);
    if (got == 0) return true;
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 || !host::WriteAll(out, std::string_view(buffer, static_cast<std::size_t>(got)))) return false;
  }
}

}  // namespace

KeptArchive::KeptArchive(int directoryFd, std::string archiveName, const std::string& subdirectoryName)
    : directoryFd_(directoryFd), archiveName_(std::move(archiveName)),
      directoryName_("." + subdirectoryName + ".DRS\\kept") {}

bool KeptArchive::OpenDirectory() {
  keptFd_.reset(openat(directoryFd_, directoryName_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  return keptFd_.valid();
}

void KeptArchive::RemoveDirectory() {
  keptFd_.reset();
  unlinkat(directoryFd_, directoryName_.c_str(), AT_REMOVEDIR);
}

bool KeptArchive::RecoverLeftover() {
  const std::optional<std::string> leftover = host::FindEntryName(".", directoryName_);
  if (!leftover) return true;
  directoryName_ = *leftover;
  if (!OpenDirectory()) return false;
  unlinkat(keptFd_.get(), kPartName, 0);
  struct stat copy {};
  held_ = fstatat(keptFd_.get(), kCopyName, &copy, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(copy.st_mode);
  if (held_) return PutBack();
  RemoveDirectory();
  return true;
}

int KeptArchive::Keep() {
  if (mkdirat(directoryFd_, directoryName_.c_str(), 0700) != 0 || !OpenDirectory()) return errno;
  const host::UniqueFd in(openat(directoryFd_, archiveName_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  const int out = openat(keptFd_.get(), kPartName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  // The permissions come along, and no access list inherited from the
  // subdirectory: the copy may be put back as the archive.
  struct stat original {};
  const bool copied = in.valid() && out >= 0 && fstat(in.get(), &original) == 0 && host::DropInheritedAcl(out) == 0 &&
                      fchmod(out, original.st_mode & 07777) == 0 && CopyContent(in.get(), out) && fsync(out) == 0;
  int error = copied ? 0 : (errno != 0 ? errno : EIO);
  if (out >= 0 && close(out) != 0 && error == 0) error = errno;
  if (error == 0 && (renameat(keptFd_.get(), kPartName, keptFd_.get(), kCopyName) != 0 || fsync(keptFd_.get()) != 0)) {
    error = errno;
  }
  if (error != 0) {
    unlinkat(keptFd_.get(), kPartName, 0);
    unlinkat(keptFd_.get(), kCopyName, 0);
    RemoveDirectory();
    return error;
  }
  held_ = true;
  return 0;
}

bool KeptArchive::PutBack() {
  if (!held_ || renameat(keptFd_.get(), kCopyName, directoryFd_, archiveName_.c_str()) != 0) return false;
  held_ = false;
  RemoveDirectory();
  return true;
}

bool KeptArchive::Drop() {
  if (!held_) return true;
  if (unlinkat(keptFd_.get(), kCopyName, 0) != 0) return false;
  held_ = false;
  RemoveDirectory();
  return true;
}

}  // namespace common
