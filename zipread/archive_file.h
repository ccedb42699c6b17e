// An archive file read at file offsets: the whole of it is never mapped or
// held, only a window of bounded size, so reading a huge archive costs
// little memory whatever its size or entry count.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/unique_fd.h"

namespace zipread {

class ArchiveFile {
 public:
  // Opens a regular file for reading; FIFOs and devices are refused without
  // blocking. nullptr with error set.
  static std::unique_ptr<ArchiveFile> Open(const std::string& hostPath, std::string& error);

  std::uint64_t size() const { return size_; }
  // Reads exactly length bytes at offset; false past the end or on a read error.
  bool ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t length) const;

 private:
  ArchiveFile(host::UniqueFd fd, std::uint64_t size) : fd_(std::move(fd)), size_(size) {}
  host::UniqueFd fd_;
  std::uint64_t size_;
};

// A read-ahead window over an archive file: a request inside the window is
// served from memory, one outside it refills the window from that offset,
// so records read in file order cost one read per window.
class ReadWindow {
 public:
  static constexpr std::size_t kCapacity = 1u << 20;

  // A smaller capacity suits reads scattered far apart (one local header
  // each of large entries), where a full window would read mostly data.
  explicit ReadWindow(const ArchiveFile& file, std::size_t capacity = kCapacity) : file_(file), capacity_(capacity) {}
  // length bytes at offset, valid until the next call; nullptr when they lie
  // past the end of the file, length exceeds kCapacity, or reading failed.
  const std::uint8_t* Get(std::uint64_t offset, std::size_t length);

 private:
  const ArchiveFile& file_;
  std::size_t capacity_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t start_ = 0;
};

}  // namespace zipread
