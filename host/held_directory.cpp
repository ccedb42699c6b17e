#include "host/held_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/name_lookup.h"

namespace host {

UniqueFd HoldWayBack(const std::string& hostPath) {
  return UniqueFd(open(hostPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

int ChangeToHeldDirectory(int directoryFd) { return fchdir(directoryFd) == 0 ? 0 : errno; }

std::optional<std::string> FindEntryNameIn(int directoryFd, std::string_view dosName) {
  return FindEntryName("/proc/self/fd/" + std::to_string(directoryFd), dosName);
}

int WriteAccessIn(int directoryFd) { return faccessat(directoryFd, ".", W_OK, AT_EACCESS) == 0 ? 0 : errno; }

bool OwnedByCurrentUserAt(int directoryFd, const std::string& name) {
  struct stat status {};
  return fstatat(directoryFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && status.st_uid == geteuid();
}

std::string OwnEntryName(std::string_view base, std::string_view part) {
  return std::string(base) + "\\" + std::string(part);
}

int MakePrivateDirectoryAt(int directoryFd, const std::string& name) {
  return mkdirat(directoryFd, name.c_str(), 0700) == 0 ? 0 : errno;
}

UniqueFd CreateFileAt(int directoryFd, const std::string& name) {
  return UniqueFd(openat(directoryFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
}

int RemoveDirectoryAt(int directoryFd, const std::string& name) {
  return unlinkat(directoryFd, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

int SyncDirectory(int directoryFd) { return fsync(directoryFd) == 0 ? 0 : errno; }

int MoveEntry(int fromDirectoryFd, const std::string& fromName, int toDirectoryFd, const std::string& toName) {
  return renameat(fromDirectoryFd, fromName.c_str(), toDirectoryFd, toName.c_str()) == 0 ? 0 : errno;
}

}  // namespace host
