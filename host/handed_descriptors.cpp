// Descriptors handed over on POSIX: copies without close-on-exec.
#include "host/handed_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>

namespace host {

HandedDescriptors::HandedDescriptors(std::initializer_list<int> fds) {
  for (int fd : fds) copies_.push_back(fcntl(fd, F_DUPFD, 3));
}

HandedDescriptors::~HandedDescriptors() {
  for (long long copy : copies_) {
    if (copy >= 0) close(static_cast<int>(copy));
  }
}

std::optional<int> TakeHandedDescriptor(std::string_view number) {
  int fd = -1;
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), fd);
  if (error != std::errc() || end != number.data() + number.size() || fd < 0) return std::nullopt;
  if (fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) return std::nullopt;
  return fd;
}

}  // namespace host
