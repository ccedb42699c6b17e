// readlinkat, symlinkat, utimensat and fchownat without following, renameat.
#include "host/symbolic_link.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace host {

namespace {

// The most a target may hold that is read back: the system's own limit.
constexpr std::size_t kLongestTarget = PATH_MAX;

std::optional<std::string> ReadLink(int directoryFd, const char* path) {
  std::vector<char> buffer(kLongestTarget + 1);
  const ssize_t n = readlinkat(directoryFd, path, buffer.data(), buffer.size());
  if (n < 0) return std::nullopt;
  return std::string(buffer.data(), static_cast<std::size_t>(n));
}

}  // namespace

std::optional<std::string> ReadLinkAt(int directoryFd, const std::string& name) {
  return ReadLink(directoryFd, name.c_str());
}

std::optional<std::string> ReadLinkByPath(const std::string& hostPath) {
  if (hostPath.size() >= PATH_MAX) return errno = ENAMETOOLONG, std::nullopt;
  return ReadLink(AT_FDCWD, hostPath.c_str());
}

int MakeLinkAt(int directoryFd, const std::string& target, const std::string& name, FileMoment modified,
               const std::optional<std::pair<std::uint32_t, std::uint32_t>>& owner) {
  if (symlinkat(target.c_str(), directoryFd, name.c_str()) != 0) return errno;
  // The link's owner is kept where it may be (as root); else it stays ours.
  if (owner) (void)!fchownat(directoryFd, name.c_str(), owner->first, owner->second, AT_SYMLINK_NOFOLLOW);
  const timespec times[2] = {{0, UTIME_NOW}, {static_cast<time_t>(modified.seconds), static_cast<long>(modified.nanos)}};
  utimensat(directoryFd, name.c_str(), times, AT_SYMLINK_NOFOLLOW);
  return 0;
}

int RenameAt(int directoryFd, const std::string& from, const std::string& to) {
  return renameat(directoryFd, from.c_str(), directoryFd, to.c_str()) == 0 ? 0 : errno;
}

}  // namespace host
