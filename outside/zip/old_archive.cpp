// Opening the old archive: lstat first, then open without following a link
// and without blocking, then check the descriptor is the file looked at.
#include "outside/zip/old_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/thousands.h"
#include "outside/zip/memory_short.h"

namespace zipio {

namespace {

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A path that reaches the open file itself, so the reader can't be handed
// another file put at the name after the checks; the name itself where the
// system shows no descriptors as paths.
std::string PathThroughDescriptor(int fd, const struct stat& opened, const std::string& fallback) {
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  struct stat st;
  return stat(path.c_str(), &st) == 0 && SameFile(st, opened) ? path : fallback;
}

}  // namespace

std::string OldArchive::Open(const ArchivePlace& place) {
  const std::string& path = place.path();
  path_ = path;
  struct stat named;
  if (fstatat(place.directoryFd(), place.name().c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return "";
    ThrowWhenMemoryShort(errno);
    return path + ": " + std::strerror(errno);
  }
  present_ = true;
  if (S_ISLNK(named.st_mode)) return path + ": is a symbolic link; an archive is never read or written through one";
  if (!S_ISREG(named.st_mode)) return path + ": is not a regular file";
  fd_.reset(openat(place.directoryFd(), place.name().c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  if (!fd_.valid()) {
    ThrowWhenMemoryShort(errno);
    return path + ": " + std::strerror(errno);
  }
  struct stat opened;
  if (fstat(fd_.get(), &opened) != 0 || !S_ISREG(opened.st_mode) || !SameFile(opened, named)) {
    return path + ": was replaced while being opened";
  }
  mode_ = opened.st_mode & 0777;
  device_ = opened.st_dev;
  inode_ = opened.st_ino;
  std::string error;
  reader_ = zipread::ArchiveReader::Open(PathThroughDescriptor(fd_.get(), opened, path), error);
  if (!reader_) return path + ": " + error;
  // Entries recovered from local headers may not be all the archive held:
  // an update would drop the others.
  if (reader_->salvaged()) return path + ": " + reader_->warnings().back();
  if (!reader_->ReadArchiveComment(comment_, error)) return path + ": its comment: " + error;
  reader_->ForEachEntry([&](const zipread::ArchiveEntry& entry) {
    if (entry.encryption != 0) error = entry.name + ": encrypted entries can't be kept";
    entries_.push_back(entry);
    return error.empty();
  });
  return error;
}

std::string OldArchive::UnkeptBytes() const {
  if (!reader_) return "";
  std::string what;
  if (reader_->unreadableEntries() > 0) {
    what = host::Counted(reader_->unreadableEntries(), "entry", "entries") + " whose data can't be found";
  }
  if (reader_->unaccountedBytes() > 0) {
    if (!what.empty()) what += " and ";
    what += host::Counted(reader_->unaccountedBytes(), "byte", "bytes") +
            " outside its entries (a self-extractor before them, a gap, or data after the archive)";
  }
  if (what.empty()) return "";
  return path_ + ": holds " + what + ", which an updated archive would not keep";
}

}  // namespace zipio
