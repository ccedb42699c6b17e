// Looping writes and EINTR-proof reads.
#include "textui/platform/fd_io.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace textui {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      // A short write leaves the rest for the next turn: with 4 of 10 bytes written, 6 remain.
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EAGAIN) {
      // A full non-blocking descriptor would make the loop spin, so this waits, without a time
      // limit, until it is ready.
      pollfd ready{fd, POLLOUT, 0};
      poll(&ready, 1, -1);
    } else if (written < 0 && errno != EINTR) {
      return false;
    }
  }
  return true;
}

ssize_t ReadSome(int fd, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = read(fd, buffer, size);
    if (got >= 0 || errno != EINTR) return got;
  }
}

}  // namespace textui
