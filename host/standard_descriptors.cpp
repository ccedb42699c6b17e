// Filling closed standard descriptors with /dev/null, and swapping them.
#include "host/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace host {

void EnsureStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open returns the lowest free number, which is fd: the ones below it
    // are open already.
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened != fd) _exit(1);
  }
}

UniqueFd SwapInStandardDescriptor(int file, int fd) {
  UniqueFd saved(fcntl(fd, F_DUPFD_CLOEXEC, 3));
  dup2(file, fd);
  return saved;
}

void PutBackStandardDescriptor(const UniqueFd& saved, int fd) {
  if (saved.get() >= 0) {
    dup2(saved.get(), fd);
  } else {
    close(fd);
  }
}

}  // namespace host
