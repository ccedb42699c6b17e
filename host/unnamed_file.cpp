// O_TMPFILE and a link through /proc where both work; the passing name
// elsewhere. A name is given by link(2), which never replaces one, or by a
// link to the passing name and rename(2), which replaces the final one in a
// single step.
#include "host/unnamed_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace host {

UnnamedFile::UnnamedFile(int directoryFd, std::string finalName, std::string passingName, mode_t mode)
    : directoryFd_(directoryFd), finalName_(std::move(finalName)), passingName_(std::move(passingName)) {
  fd_.reset(openat(directoryFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
  if (fd_.valid() || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return;
  fd_.reset(openat(directoryFd, passingName_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  named_ = fd_.valid();
}

UnnamedFile::UnnamedFile(int directoryFd, const std::string& finalName, mode_t mode)
    : UnnamedFile(directoryFd, finalName, "." + finalName + "." + std::to_string(getpid()), mode) {}

UnnamedFile::~UnnamedFile() { DropPassingName(); }

void UnnamedFile::DropPassingName() {
  if (!named_) return;
  const int error = errno;
  unlinkat(directoryFd_, passingName_.c_str(), 0);
  named_ = false;
  errno = error;
}

bool UnnamedFile::LinkAs(const std::string& name) {
  if (named_) return linkat(directoryFd_, passingName_.c_str(), directoryFd_, name.c_str(), 0) == 0;
  const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
  return linkat(AT_FDCWD, self.c_str(), directoryFd_, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool UnnamedFile::Publish() {
  const bool linked = LinkAs(finalName_);
  DropPassingName();
  return linked;
}

bool UnnamedFile::Replace() {
  if (!named_) {
    // Where nothing has the name yet, the link alone gives it, and the file
    // never stands under the passing name at all.
    if (LinkAs(finalName_)) return true;
    if (errno != EEXIST || !LinkAs(passingName_)) return false;
    named_ = true;
  }
  if (renameat(directoryFd_, passingName_.c_str(), directoryFd_, finalName_.c_str()) != 0) {
    DropPassingName();
    return false;
  }
  named_ = false;
  return true;
}

UniqueFd ScratchFile(int directoryFd, const std::string&) {
  return UniqueFd(openat(directoryFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
}

}  // namespace host
