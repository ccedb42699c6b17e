// Opening and telling descriptors by open(2), fstat(2) and fcntl(2).
#include "host/file_open.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace host {

UniqueFd OpenForReadingNoFollow(const std::string& hostPath) {
  // O_NOFOLLOW covers the last component only; links in the directories before it are still
  // followed.
  return UniqueFd(open(hostPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
}

UniqueFd OpenForReading(const std::string& hostPath) {
  // O_NONBLOCK: opening a FIFO with no writer, or a device, does not wait.
  return UniqueFd(open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
}

std::optional<std::uint64_t> RegularFileSize(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0) return std::nullopt;
  if (S_ISREG(status.st_mode)) return static_cast<std::uint64_t>(status.st_size);
  // fstat succeeded here, so errno has to be set by hand for the caller to tell the cases apart.
  errno = S_ISDIR(status.st_mode) ? EISDIR : ENXIO;
  return std::nullopt;
}

bool IsRegularFile(int fd) {
  struct stat status {};
  return fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

std::string PathOfOpenFile(int fd, const std::string& fallback) {
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  struct stat named;
  struct stat opened;
  // stat follows the /proc entry to the open file itself. Where /proc is not mounted it fails and
  // the fallback is used. The && order also keeps the two structures from being read before they
  // are filled. The path holds only while fd stays open.
  const bool same = stat(path.c_str(), &named) == 0 && fstat(fd, &opened) == 0 && named.st_dev == opened.st_dev &&
                    named.st_ino == opened.st_ino;
  return same ? path : fallback;
}

// The 0 is the lowest descriptor number to use. F_DUPFD_CLOEXEC sets close-on-exec in the same
// step, leaving no gap in which a started program could inherit the copy.
UniqueFd DuplicateDescriptor(int fd) { return UniqueFd(fcntl(fd, F_DUPFD_CLOEXEC, 0)); }

}  // namespace host
