// Opening and telling descriptors by open(2), fstat(2) and fcntl(2).
#include "host/file_open.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace host {

UniqueFd OpenForReadingNoFollow(const std::string& hostPath) {
  return UniqueFd(open(hostPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
}

bool IsRegularFile(int fd) {
  struct stat status {};
  return fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

UniqueFd DuplicateDescriptor(int fd) { return UniqueFd(fcntl(fd, F_DUPFD_CLOEXEC, 0)); }

}  // namespace host
