// Temporary-file archive writing with a crash-safe rename into place.
#include "outside/zip/archive_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

#include "outside/zip/memory_short.h"

namespace zipio {

namespace {

constexpr std::size_t kBufferSize = 1u << 20;
constexpr int kNameAttempts = 100;

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ".NAME.XXXXXX" with six random letters or digits.
std::string TempNameFor(std::string base) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  if (base.size() > 200) base.resize(200);
  std::string name = "." + base + ".";
  for (int i = 0; i < 6; ++i) name += kLetters[pick(generator)];
  return name;
}

// Writes all of data at offset; 0 or the errno of the failure.
int WriteAt(int fd, const std::uint8_t* data, std::size_t length, std::uint64_t offset) {
  std::size_t done = 0;
  while (done < length) {
    ssize_t n = pwrite(fd, data + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

ArchivePlace::ArchivePlace(const std::string& archivePath) : path_(archivePath), name_(BaseOf(archivePath)) {
  if (name_.empty()) {
    error_ = archivePath + ": no archive name";
    return;
  }
  fd_ = open(DirectoryOf(archivePath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) {
    ThrowWhenMemoryShort(errno);
    error_ = DirectoryOf(archivePath) + ": " + std::strerror(errno);
  }
}

ArchivePlace::~ArchivePlace() {
  if (fd_ >= 0) close(fd_);
}

std::unique_ptr<ArchiveWriter> ArchiveWriter::Create(const ArchivePlace& place, std::string& error) {
  InstallInterruptCleanup();
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = TempNameFor(place.name());
    // Owner-only until SetMode: nothing is readable by others before the
    // archive's own mode is known.
    int fd = openat(place.directoryFd(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      ThrowWhenMemoryShort(errno);
      error = "cannot create a temporary file beside " + place.path() + ": " + std::strerror(errno);
      return nullptr;
    }
    std::unique_ptr<ArchiveWriter> writer(new ArchiveWriter(place, fd, std::move(name)));
    struct stat st;
    if (fstat(fd, &st) == 0) writer->device_ = st.st_dev, writer->inode_ = st.st_ino;
    return writer;
  }
  error = "cannot create a temporary file beside " + place.path() + ": every name tried was taken";
  return nullptr;
}

ArchiveWriter::ArchiveWriter(const ArchivePlace& place, int fd, std::string tempName)
    : place_(place), fd_(fd), tempName_(std::move(tempName)), guard_(place.directoryFd(), tempName_) {
  buffer_.reserve(kBufferSize);
  // On the archive's file system: it has room for the records, which take
  // as much as they will in the archive.
  centralFd_ = openat(place.directoryFd(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

ArchiveWriter::~ArchiveWriter() {
  if (fd_ >= 0) close(fd_);
  if (centralFd_ >= 0) close(centralFd_);
  if (!committed_) unlinkat(place_.directoryFd(), tempName_.c_str(), 0);
}

bool ArchiveWriter::Fail(const std::string& what, int error) {
  ThrowWhenMemoryShort(error);
  if (error_.empty()) error_ = what + ": " + std::strerror(error);
  return false;
}

bool ArchiveWriter::SetMode(mode_t mode) {
  if (fchmod(fd_, mode) != 0) return Fail("cannot set the archive's mode", errno);
  return true;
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
  if (int error = WriteAt(fd_, bytes.data(), bytes.size(), offset); error != 0) {
    return Fail("cannot write the archive", error);
  }
  return true;
}

bool ArchiveWriter::AddCentralEntry(const EntryHeader& entry) {
  if (!error_.empty()) return false;
  const std::vector<std::uint8_t> record = CentralEntry(entry);
  central_.insert(central_.end(), record.begin(), record.end());
  ++centralEntries_;
  return central_.size() < kBufferSize || centralFd_ < 0 || SpillCentral();
}

bool ArchiveWriter::SpillCentral() {
  if (int error = WriteAt(centralFd_, central_.data(), central_.size(), centralSpilled_); error != 0) {
    return Fail("cannot write the archive", error);
  }
  centralSpilled_ += central_.size();
  central_.clear();
  return true;
}

bool ArchiveWriter::CopySpilledCentral() {
  std::vector<std::uint8_t> chunk(kBufferSize);
  for (std::uint64_t done = 0; done < centralSpilled_;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), centralSpilled_ - done));
    ssize_t n = pread(centralFd_, chunk.data(), want, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Fail("cannot write the archive", n < 0 ? errno : EIO);
    if (!Write(chunk.data(), static_cast<std::size_t>(n))) return false;
    done += static_cast<std::uint64_t>(n);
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

bool ArchiveWriter::Commit() {
  std::uint64_t centralOffset = position_;
  if (!CopySpilledCentral() || !Write(central_)) return false;
  if (!Write(EndRecords(centralEntries_, centralOffset, position_ - centralOffset))) return false;
  if (!Flush()) return false;
  if (fsync(fd_) != 0) return Fail("cannot write the archive", errno);
  if (close(fd_) != 0) {
    fd_ = -1;
    return Fail("cannot write the archive", errno);
  }
  fd_ = -1;
  const int dir = place_.directoryFd();
  if (renameat(dir, tempName_.c_str(), dir, place_.name().c_str()) != 0) {
    return Fail("cannot rename into " + place_.path(), errno);
  }
  committed_ = true;
  fsync(dir);
  return true;
}

}  // namespace zipio
