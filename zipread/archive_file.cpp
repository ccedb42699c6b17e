// Archive reading at file offsets, through the host's positioned reads.
#include "zipread/archive_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "host/fd_io.h"
#include "host/file_open.h"

namespace zipread {

// Gives bounds-checked reads of one regular file, whose size is taken once at opening and limits
// the later requests. ReadWindow sits on ReadAt and keeps a single buffer, so a pointer it
// returned goes stale when a later miss refills that buffer. A request is met in full or fails; no
// short count is reported.
std::unique_ptr<ArchiveFile> ArchiveFile::Open(const std::string& hostPath, std::string& error) {
  // Opening a FIFO does not wait for a writer.
  host::UniqueFd fd = host::OpenForReading(hostPath);
  if (!fd.valid()) {
    error = std::strerror(errno);
    return nullptr;
  }
  std::optional<std::uint64_t> size = host::RegularFileSize(fd.get());
  if (!size) {
    error = "not a regular file";
    return nullptr;
  }
  return std::unique_ptr<ArchiveFile>(new ArchiveFile(std::move(fd), *size));
}

bool ArchiveFile::ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t length) const {
  // Subtracting after the first test can't wrap, whereas offset + length could.
  if (offset > size_ || length > size_ - offset) return false;
  while (length > 0) {
    std::ptrdiff_t n = host::ReadAt(fd_.get(), reinterpret_cast<char*>(out), length, offset);
    // Zero means the file ended before the size taken at opening, so it fails like an error.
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
      // With the buffer empty, the next non-empty request misses and reads afresh.
      buffer_.clear();
      return nullptr;
    }
    start_ = offset;
  }
  return buffer_.data() + (offset - start_);
}

}  // namespace zipread
