#include "host/held_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include "host/name_lookup.h"
#include "host/posix_status.h"

namespace host {

UniqueFd HoldDirectory(const std::string& hostPath, HoldFor purpose) {
  const int access = purpose == HoldFor::kWorkIn ? O_RDONLY : O_PATH;
  return UniqueFd(open(hostPath.c_str(), access | O_DIRECTORY | O_CLOEXEC));
}

int ChangeToHeldDirectory(int directoryFd) { return fchdir(directoryFd) == 0 ? 0 : errno; }

std::optional<std::string> FindEntryNameIn(int directoryFd, std::string_view dosName) {
  return FindEntryName("/proc/self/fd/" + std::to_string(directoryFd), dosName);
}

int WriteAccessIn(int directoryFd) { return faccessat(directoryFd, ".", W_OK, AT_EACCESS) == 0 ? 0 : errno; }

std::optional<std::uint64_t> FreeBytesOn(int fd) {
  struct statvfs volume {};
  if (fstatvfs(fd, &volume) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(volume.f_bavail) * volume.f_frsize;
}

std::optional<FileStatus> StatusAt(int directoryFd, const std::string& name) {
  struct stat status {};
  if (fstatat(directoryFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return StatusFrom(status);
}

std::string OwnEntryName(std::string_view base, std::string_view part) {
  return std::string(base) + "\\" + std::string(part);
}

int MakePrivateDirectoryAt(int directoryFd, const std::string& name) {
  return mkdirat(directoryFd, name.c_str(), 0700) == 0 ? 0 : errno;
}

UniqueFd OpenDirectoryAt(int directoryFd, const std::string& name) {
  return UniqueFd(openat(directoryFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

UniqueFd OpenFileAt(int directoryFd, const std::string& name) {
  return UniqueFd(openat(directoryFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
}

UniqueFd CreateFileAt(int directoryFd, const std::string& name) {
  return UniqueFd(openat(directoryFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
}

int RemoveFileAt(int directoryFd, const std::string& name) {
  return unlinkat(directoryFd, name.c_str(), 0) == 0 ? 0 : errno;
}

int RemoveDirectoryAt(int directoryFd, const std::string& name) {
  return unlinkat(directoryFd, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

int RenameAt(int fromDirectoryFd, const std::string& fromName, int toDirectoryFd, const std::string& toName) {
  return renameat(fromDirectoryFd, fromName.c_str(), toDirectoryFd, toName.c_str()) == 0 ? 0 : errno;
}

std::optional<std::string> ReadLinkAt(int directoryFd, const std::string& name) {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t length = readlinkat(directoryFd, name.c_str(), target.data(), target.size());
    if (length < 0) return std::nullopt;
    if (static_cast<std::size_t>(length) < target.size()) {
      target.resize(static_cast<std::size_t>(length));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

}  // namespace host
