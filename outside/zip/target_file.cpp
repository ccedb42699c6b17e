// Temporary-name extraction targets.
#include "outside/zip/target_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "outside/zip/safe_paths.h"

namespace zipio {

namespace {

std::string NewTempName() {
  static std::atomic<unsigned long> counter{0};
  return ".pkunzip-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

}  // namespace

TargetFile::TargetFile(int rootFd, const std::string& rootPath, const std::vector<std::string>& parts)
    : rootFd_(rootFd), rootPath_(rootPath), parts_(parts) {}

TargetFile::~TargetFile() {
  if (fd_ >= 0) close(fd_);
  if (!committed_ && !tempName_.empty() && dirFd_ >= 0) unlinkat(dirFd_, tempName_.c_str(), 0);
  if (dirFd_ >= 0) close(dirFd_);
}

bool TargetFile::Fail(const std::string& what, std::string& error) {
  failure_ = errno;
  error = what + ": " + std::strerror(failure_);
  return false;
}

bool TargetFile::OpenDirectory(std::string& error) {
  dirFd_ = OpenDirectoryBelow(rootFd_, parts_, parts_.size() - 1, true);
  if (dirFd_ >= 0) return true;
  if (errno == ELOOP || errno == ENOTDIR) {
    failure_ = errno;
    error = "would be written through a link or into a file";
    return false;
  }
  return Fail("cannot make its directory", error);
}

bool TargetFile::Open(std::string& error) {
  if (!OpenDirectory(error)) return false;
  tempName_ = NewTempName();
  guard_ = TempPathGuard(rootPath_ + "/" + JoinParts(parts_, parts_.size() - 1) + "/" + tempName_);
  fd_ = openat(dirFd_, tempName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd_ < 0) return tempName_.clear(), Fail("cannot create", error);
  return true;
}

bool TargetFile::Write(const std::uint8_t* data, std::size_t length, std::string& error) {
  while (length > 0) {
    ssize_t n = write(fd_, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail("cannot write", error);
    data += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

bool TargetFile::Commit(std::uint32_t mode, std::int64_t mtime, std::string& error) {
  timespec times[2] = {{0, UTIME_NOW}, {static_cast<time_t>(mtime), 0}};
  if (fchmod(fd_, mode) != 0 || futimens(fd_, times) != 0) return Fail("cannot set its attributes", error);
  int closed = close(fd_);
  fd_ = -1;
  if (closed != 0) return Fail("cannot write", error);
  if (renameat(dirFd_, tempName_.c_str(), dirFd_, parts_.back().c_str()) != 0) return Fail("cannot rename", error);
  committed_ = true;
  return true;
}

bool TargetFile::CommitLink(const std::string& target, std::int64_t mtime, std::string& error) {
  if (!OpenDirectory(error)) return false;
  tempName_ = NewTempName();
  if (symlinkat(target.c_str(), dirFd_, tempName_.c_str()) != 0) return tempName_.clear(), Fail("cannot link", error);
  timespec times[2] = {{0, UTIME_NOW}, {static_cast<time_t>(mtime), 0}};
  utimensat(dirFd_, tempName_.c_str(), times, AT_SYMLINK_NOFOLLOW);
  if (renameat(dirFd_, tempName_.c_str(), dirFd_, parts_.back().c_str()) != 0) return Fail("cannot rename", error);
  committed_ = true;
  return true;
}

bool SetDirectoryAttributes(int rootFd, const std::vector<std::string>& parts, std::uint32_t mode, std::int64_t mtime) {
  int fd = OpenDirectoryBelow(rootFd, parts, parts.size(), false);
  if (fd < 0) return false;
  timespec times[2] = {{0, UTIME_NOW}, {static_cast<time_t>(mtime), 0}};
  bool ok = (mode == 0 || fchmod(fd, mode) == 0) && futimens(fd, times) == 0;
  close(fd);
  return ok;
}

}  // namespace zipio
