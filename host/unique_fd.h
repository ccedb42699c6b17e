// The one owner of a file descriptor: closed when the owner goes, handed on
// only by moving.
#pragma once

#include <utility>

namespace host {

// close(2), its result unread.
void CloseDescriptor(int fd);
// close(2) for a caller that must know whether it failed (a file written
// whose last bytes may fail to reach the disk): 0 or the errno.
int CloseReportingError(int fd);

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  // -1 when it holds none.
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Gives the descriptor up without closing it: the caller owns it now.
  int release() { return std::exchange(fd_, -1); }
  // Closes the one held (its result unread: a caller that must know whether
  // the close failed closes release() itself) and holds fd instead.
  void reset(int fd = -1) {
    if (fd_ >= 0) CloseDescriptor(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// Closes the descriptor fd holds now; false with errno set when the close
// failed (on some file systems a write not done until then).
bool CloseReportingFailure(UniqueFd& fd);

}  // namespace host
