// Temporary-file archive writing with a crash-safe rename into place.
#include "outside/zip/archive_writer.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zipio {

namespace {

constexpr std::size_t kBufferSize = 1u << 20;

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char* cwd = getcwd(nullptr, 0);
  std::string result = cwd == nullptr ? path : std::string(cwd) + "/" + path;
  free(cwd);
  return result;
}

}  // namespace

std::unique_ptr<ArchiveWriter> ArchiveWriter::Create(const std::string& targetPath, std::string& error) {
  InstallInterruptCleanup();
  std::string base = BaseOf(targetPath);
  if (base.size() > 200) base.resize(200);
  std::string pattern = Absolute(DirectoryOf(targetPath)) + "/." + base + ".XXXXXX";
  int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    error = "cannot create a temporary file beside " + targetPath + ": " + std::strerror(errno);
    return nullptr;
  }
  std::unique_ptr<ArchiveWriter> writer(new ArchiveWriter(fd, pattern, targetPath));
  struct stat st;
  if (fstat(fd, &st) == 0) writer->device_ = st.st_dev, writer->inode_ = st.st_ino;
  return writer;
}

ArchiveWriter::ArchiveWriter(int fd, std::string tempPath, std::string targetPath)
    : fd_(fd), tempPath_(std::move(tempPath)), targetPath_(std::move(targetPath)), guard_(tempPath_) {
  buffer_.reserve(kBufferSize);
}

ArchiveWriter::~ArchiveWriter() {
  if (fd_ >= 0) close(fd_);
  if (!committed_) unlink(tempPath_.c_str());
}

bool ArchiveWriter::Fail(const std::string& what, int error) {
  if (error_.empty()) error_ = what + ": " + std::strerror(error);
  return false;
}

bool ArchiveWriter::Flush() {
  if (!error_.empty()) return false;
  std::size_t done = 0;
  while (done < buffer_.size()) {
    ssize_t n = write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail("cannot write the archive", errno);
    done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
  return true;
}

bool ArchiveWriter::Write(const std::uint8_t* data, std::size_t length) {
  if (!error_.empty()) return false;
  position_ += length;
  if (buffer_.size() + length > kBufferSize && !Flush()) return false;
  if (length >= kBufferSize) {
    buffer_.assign(data, data + length);
    return Flush();
  }
  buffer_.insert(buffer_.end(), data, data + length);
  return true;
}

bool ArchiveWriter::Rewrite(std::uint64_t offset, const std::vector<std::uint8_t>& bytes) {
  if (!Flush()) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail("cannot write the archive", errno);
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool ArchiveWriter::TruncateTo(std::uint64_t offset) {
  if (!Flush()) return false;
  if (ftruncate(fd_, static_cast<off_t>(offset)) != 0) return Fail("cannot write the archive", errno);
  if (lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return Fail("cannot write the archive", errno);
  position_ = offset;
  return true;
}

bool ArchiveWriter::Commit(mode_t mode) {
  std::uint64_t centralOffset = position_;
  for (const auto& entry : central_) {
    if (!Write(CentralEntry(entry))) return false;
  }
  if (!Write(EndRecords(central_.size(), centralOffset, position_ - centralOffset))) return false;
  if (!Flush()) return false;
  if (fsync(fd_) != 0) return Fail("cannot write the archive", errno);
  if (fchmod(fd_, mode) != 0) return Fail("cannot set the archive's mode", errno);
  if (close(fd_) != 0) {
    fd_ = -1;
    return Fail("cannot write the archive", errno);
  }
  fd_ = -1;
  if (rename(tempPath_.c_str(), targetPath_.c_str()) != 0) return Fail("cannot rename into " + targetPath_, errno);
  committed_ = true;
  int dir = open(DirectoryOf(targetPath_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

}  // namespace zipio
