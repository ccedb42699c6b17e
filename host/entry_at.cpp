// Entries below a directory descriptor on POSIX: fstatat and openat without
// following links, unlinkat.
#include "host/entry_at.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace host {

namespace {

FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kRegular;
  if (S_ISDIR(mode)) return FileKind::kDirectory;
  if (S_ISLNK(mode)) return FileKind::kLink;
  return FileKind::kOther;
}

// The one place where a stat result becomes a FileStatus, so the three lookups below differ just
// in how they reach the file.
FileStatus StatusFrom(const struct stat& status) {
  FileStatus file;
  file.identity = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
  file.kind = KindOf(status.st_mode);
  file.mode = status.st_mode;
  // Tests the owner's write bit alone, not whether this process could write: mode 0444 gives true,
  // 0644 false. Directories and links stay false whatever their bits.
  file.readOnly = file.kind == FileKind::kRegular && (status.st_mode & S_IWUSR) == 0;
  file.size = static_cast<std::uint64_t>(status.st_size);
  file.links = static_cast<std::uint64_t>(status.st_nlink);
  file.modified = status.st_mtim;
  file.changed = status.st_ctim;
  return file;
}

}  // namespace

std::optional<FileStatus> StatusOf(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0) return std::nullopt;
  return StatusFrom(status);
}

std::optional<FileStatus> StatusAt(int directoryFd, const std::string& name) {
  struct stat status {};
  if (fstatat(directoryFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return StatusFrom(status);
}

std::optional<FileStatus> StatusOfPath(const std::string& hostPath) {
  struct stat status {};
  if (stat(hostPath.c_str(), &status) != 0) return std::nullopt;
  return StatusFrom(status);
}

UniqueFd OpenFileAt(int directoryFd, const std::string& name) {
  // O_NOCTTY keeps a terminal opened by this name from becoming the controlling one. The flags
  // don't test the kind of the entry; StatusOf on the descriptor tells it.
  return UniqueFd(openat(directoryFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
}

UniqueFd OpenDirectoryAt(int directoryFd, const std::string& name) {
  // A slash would let openat walk through several components, and O_NOFOLLOW guards just the last,
  // so a link in "a/b" at "a" would be followed.
  if (name.empty() || name.find('/') != std::string::npos) {
    errno = EINVAL;
    return UniqueFd();
  }
  // O_PATH gives a descriptor that serves as a base for further *at calls and for fstat, but not
  // for reading. It needs no read permission on the directory.
  const int next = openat(directoryFd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // Gives callers one errno for a link and for a plain file.
  if (next < 0 && errno == ELOOP) errno = ENOTDIR;
  return UniqueFd(next);
}

int EraseNameAt(int directoryFd, const std::string& name, const FileIdentity&) {
  // Without AT_REMOVEDIR in the flags, a directory is refused rather than removed.
  return unlinkat(directoryFd, name.c_str(), 0) == 0 ? 0 : errno;
}

}  // namespace host
