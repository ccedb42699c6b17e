// pread-based archive reading.
#include "zipread/archive_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zipread {

std::unique_ptr<ArchiveFile> ArchiveFile::Open(const std::string& hostPath, std::string& error) {
  // O_NONBLOCK: opening a FIFO would otherwise wait for a writer.
  host::UniqueFd fd(open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) {
    error = std::strerror(errno);
    return nullptr;
  }
  struct stat st;
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    error = "not a regular file";
    return nullptr;
  }
  return std::unique_ptr<ArchiveFile>(new ArchiveFile(std::move(fd), static_cast<std::uint64_t>(st.st_size)));
}

bool ArchiveFile::ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t length) const {
  if (offset > size_ || length > size_ - offset) return false;
  while (length > 0) {
    ssize_t n = pread(fd_.get(), out, length, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out += n;
    offset += static_cast<std::uint64_t>(n);
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

const std::uint8_t* ReadWindow::Get(std::uint64_t offset, std::size_t length) {
  if (length > kCapacity || offset > file_.size() || length > file_.size() - offset) return nullptr;
  if (offset < start_ || offset + length > start_ + buffer_.size()) {
    const std::size_t wanted = std::max(capacity_, length);
    std::size_t fill = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, file_.size() - offset));
    buffer_.resize(fill);
    if (!file_.ReadAt(offset, buffer_.data(), fill)) {
      buffer_.clear();
      return nullptr;
    }
    start_ = offset;
  }
  return buffer_.data() + (offset - start_);
}

}  // namespace zipread
