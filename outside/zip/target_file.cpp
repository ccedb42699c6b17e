// Temporary-name extraction targets.
#include "outside/zip/target_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/fd_io.h"
#include "host/inherited_acl.h"
#include "outside/zip/safe_paths.h"
#include "outside/zip/work_files.h"
#include "zipread/entry_names.h"

namespace zipio {

namespace {

// Zero runs of whole blocks of this size are skipped instead of written.
constexpr std::size_t kHoleBlock = 64 * 1024;


}  // namespace

ParentDirectory::ParentDirectory(int rootFd, const std::string& rootPath, const std::vector<std::string>& parts)
    : relative_(zipread::JoinParts(parts, parts.size() - 1)) {
  path_ = relative_.empty() ? rootPath : rootPath + "/" + relative_;
  fd_.reset(OpenDirectoryBelow(rootFd, parts, parts.size() - 1, true));
  if (fd_.valid()) return;
  failure_ = errno;
  if (failure_ == ELOOP || failure_ == ENOTDIR) {
    error_ = "would be written through a link or into a file";
  } else {
    error_ = std::string("cannot make its directory: ") + std::strerror(failure_);
  }
}

TargetFile::TargetFile(const ParentDirectory& parent, std::string leaf) : parent_(parent), leaf_(std::move(leaf)) {}

TargetFile::~TargetFile() {
  if (!linkName_.empty()) unlinkat(parent_.fd(), linkName_.c_str(), 0);
}

bool TargetFile::Fail(const std::string& what, std::string& error) {
  failure_ = errno;
  error = what + ": " + std::strerror(failure_);
  return false;
}

bool TargetFile::Open(std::string& error) {
  file_ = std::make_unique<host::UnnamedFile>(parent_.fd(), leaf_, ExtractedWorkName(), 0600);
  guard_ = TempPathGuard(parent_.path() + "/" + file_->passingName());
  if (!file_->valid()) return Fail("cannot create", error);
  // The file comes back with the archived mode alone: an access ACL
  // inherited from a default ACL of its directory would, once Commit sets
  // the mode, let its named users and groups in as well.
  if (const int failure = host::DropInheritedAcl(fd()); failure != 0) {
    errno = failure;
    return Fail("cannot create", error);
  }
  return true;
}

bool TargetFile::WriteAll(const std::uint8_t* data, std::size_t length, std::string& error) {
  return host::WriteAll(fd(), data, length) || Fail("cannot write", error);
}

namespace {

// Calls write(start, length) for each run of data between the zero blocks
// of kHoleBlock bytes, and skip(length) for each run of such blocks.
template <typename WriteRun, typename SkipRun>
bool SplitAtHoles(const std::uint8_t* data, std::size_t length, WriteRun write, SkipRun skip) {
  static const std::uint8_t kZeros[kHoleBlock] = {};
  std::size_t start = 0;  // first byte not yet written or skipped
  for (std::size_t at = 0; at < length; at += kHoleBlock) {
    std::size_t piece = std::min(kHoleBlock, length - at);
    if (piece < kHoleBlock || std::memcmp(data + at, kZeros, piece) != 0) continue;
    if (!write(start, at - start) || !skip(piece)) return false;
    start = at + piece;
  }
  return write(start, length - start);
}

}  // namespace

bool TargetFile::Write(const std::uint8_t* data, std::size_t length, std::string& error) {
  const bool ok = SplitAtHoles(
      data, length, [&](std::size_t start, std::size_t run) { return WriteAll(data + start, run, error); },
      [&](std::size_t run) { return lseek(fd(), static_cast<off_t>(run), SEEK_CUR) >= 0 || Fail("cannot write", error); });
  if (ok) size_ += length;
  return ok;
}

bool TargetFile::WriteAt(std::uint64_t offset, const std::uint8_t* data, std::size_t length, int& failure) const {
  const bool ok = SplitAtHoles(
      data, length,
      [&](std::size_t start, std::size_t run) {
        if (run == 0) return true;
        std::lock_guard lock(writing_);
        return host::WriteAllAt(fd(), data + start, run, offset + start);
      },
      [](std::size_t) { return true; });
  if (!ok) failure = errno;
  return ok;
}

bool TargetFile::Restart(std::string& error) {
  size_ = 0;
  if (ftruncate(fd(), 0) != 0 || lseek(fd(), 0, SEEK_SET) != 0) return Fail("cannot write", error);
  return true;
}

namespace {

// Gives the file its owner when one is set. A failure leaves the file whole
// with another owner: not a failure of the restore.
void GiveOwner(int fd, const FileOwner& owner) {
  if (owner.set && fchown(fd, owner.uid, owner.gid) != 0) errno = 0;
}

}  // namespace

bool TargetFile::Commit(std::uint32_t mode, FileTime mtime, std::string& error, FileOwner owner) {
  // A hole at the end has no bytes written after it: the length sets it.
  if (ftruncate(fd(), static_cast<off_t>(size_)) != 0) return Fail("cannot write", error);
  timespec times[2] = {{0, UTIME_NOW}, {static_cast<time_t>(mtime.seconds), static_cast<long>(mtime.nanoseconds)}};
  GiveOwner(fd(), owner);  // before the mode: a change of owner may clear mode bits
  if (fchmod(fd(), mode) != 0 || futimens(fd(), times) != 0) return Fail("cannot set its attributes", error);
  if (!file_->Replace()) return Fail("cannot rename", error);
  if (close(file_->Release().release()) != 0) return Fail("cannot write", error);
  return true;
}

bool TargetFile::CommitLink(const std::string& target, FileTime mtime, std::string& error, FileOwner owner) {
  const std::string workName = ExtractedWorkName();
  guard_ = TempPathGuard(parent_.path() + "/" + workName);
  if (symlinkat(target.c_str(), parent_.fd(), workName.c_str()) != 0) return Fail("cannot link", error);
  linkName_ = workName;
  timespec times[2] = {{0, UTIME_NOW}, {static_cast<time_t>(mtime.seconds), static_cast<long>(mtime.nanoseconds)}};
  // The link's owner is kept where it may be (as root); else it stays ours.
  if (owner.set) (void)!fchownat(parent_.fd(), linkName_.c_str(), owner.uid, owner.gid, AT_SYMLINK_NOFOLLOW);
  utimensat(parent_.fd(), linkName_.c_str(), times, AT_SYMLINK_NOFOLLOW);
  if (renameat(parent_.fd(), linkName_.c_str(), parent_.fd(), leaf_.c_str()) != 0) return Fail("cannot rename", error);
  linkName_.clear();
  return true;
}

bool SetDirectoryAttributes(int rootFd, const std::vector<std::string>& parts, std::uint32_t mode, FileTime mtime,
                            FileOwner owner) {
  int fd = OpenDirectoryBelow(rootFd, parts, parts.size(), false);
  if (fd < 0) return false;
  if (!MadeByThisRun(fd)) mode = 0, owner = {};  // the user's as it was
  GiveOwner(fd, owner);
  timespec times[2] = {{0, UTIME_NOW}, {static_cast<time_t>(mtime.seconds), static_cast<long>(mtime.nanoseconds)}};
  bool ok = (mode == 0 || fchmod(fd, mode) == 0) && futimens(fd, times) == 0;
  close(fd);
  return ok;
}

}  // namespace zipio
