// O_TMPFILE and a link through /proc where both work; a passing name and a
// hard link elsewhere. Either way the final name is made by link(2), which
// never replaces an existing name.
#include "host/unnamed_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace host {

UnnamedFile::UnnamedFile(int directoryFd, const std::string& finalName, mode_t mode)
    : directoryFd_(directoryFd), finalName_(finalName) {
  fd_.reset(openat(directoryFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
  if (fd_.valid() || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return;
  passingName_ = "." + finalName + "." + std::to_string(getpid());
  fd_.reset(openat(directoryFd, passingName_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!fd_.valid()) passingName_.clear();
}

UnnamedFile::~UnnamedFile() {
  if (!passingName_.empty()) unlinkat(directoryFd_, passingName_.c_str(), 0);
}

bool UnnamedFile::Publish() {
  int result;
  if (passingName_.empty()) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
    result = linkat(AT_FDCWD, self.c_str(), directoryFd_, finalName_.c_str(), AT_SYMLINK_FOLLOW);
  } else {
    result = linkat(directoryFd_, passingName_.c_str(), directoryFd_, finalName_.c_str(), 0);
    const int error = errno;
    unlinkat(directoryFd_, passingName_.c_str(), 0);
    passingName_.clear();
    errno = error;
  }
  return result == 0;
}

}  // namespace host
