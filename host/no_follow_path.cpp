// Component-by-component path walks with O_NOFOLLOW, and the erasing built on them.
#include "host/no_follow_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "host/dos_path.h"
#include "host/name_parts.h"

namespace host {

namespace {

// Steps from the open directory fd into the component; the old descriptor
// is closed. A link or a non-directory gives -1 with errno ENOTDIR.
int StepInto(int fd, const std::string& component) {
  int next = openat(fd, component.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  int error = errno;
  close(fd);
  if (next < 0) errno = (error == ELOOP) ? ENOTDIR : error;
  return next;
}

// Opens the directory a host path names, walking its components from "/" or
// the current directory; -1 with errno set on failure.
int OpenDirectoryNoFollow(std::string_view path) {
  int fd = open(!path.empty() && path.front() == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  std::size_t start = 0;
  while (fd >= 0 && start < path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string component(path.substr(start, end - start));
    start = end + 1;
    if (component.empty() || component == ".") continue;
    fd = StepInto(fd, component);
  }
  return fd;
}

}  // namespace

std::optional<NoFollowResolver::Parent> NoFollowResolver::OpenParent(std::string_view hostPath) {
  while (hostPath.size() > 1 && hostPath.back() == '/') hostPath.remove_suffix(1);
  const std::size_t slash = hostPath.rfind('/');
  std::string_view directory = slash == std::string_view::npos ? std::string_view() : hostPath.substr(0, slash + 1);
  std::string name(slash == std::string_view::npos ? hostPath : hostPath.substr(slash + 1));
  if (name.empty() || name == "." || name == "..") {
    errno = EINVAL;
    return std::nullopt;
  }
  // A relative directory depends on the current directory, which may change
  // between calls: only absolute ones are kept.
  const bool keep = !directory.empty() && directory.front() == '/';
  if (!keep || directory != cachedDirectory_ || !cachedFd_.valid()) {
    Forget();
    const int fd = OpenDirectoryNoFollow(directory);
    if (fd < 0) return std::nullopt;
    cachedFd_.reset(fd);
    if (keep) cachedDirectory_ = directory;
  }
  return Parent{cachedFd_.get(), std::move(name)};
}

int FileEraser::Erase(std::string_view dosPath) {
  std::optional<std::string> hostPath = ToHostPath(dosPath);
  if (!hostPath) return ENODEV;
  std::optional<NoFollowResolver::Parent> parent = resolver_.OpenParent(*hostPath);
  if (!parent) return errno == ENOTDIR ? ENOENT : errno;
  struct stat info;
  if (fstatat(parent->directoryFd, parent->name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) return ENOENT;  // not in the DOS view
  // A read-only file is kept, as DOS keeps it ("Access denied").
  if (S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0) return EACCES;
  return unlinkat(parent->directoryFd, parent->name.c_str(), 0) == 0 ? 0 : errno;
}

EntryLook LookAtEntry(const std::string& hostPath) {
  struct stat status {};
  if (lstat(hostPath.c_str(), &status) != 0) {
    return {errno == ENOENT ? EntryKind::kMissing : EntryKind::kUnreadable, {}};
  }
  if (S_ISLNK(status.st_mode)) return {EntryKind::kLink, {}};
  if (!S_ISREG(status.st_mode)) return {EntryKind::kOther, {}};
  struct stat directory {};
  if (stat(std::string(SplitHostPath(hostPath).directory).c_str(), &directory) != 0) {
    return {EntryKind::kUnreadable, {}};
  }
  return {EntryKind::kRegular, {directory.st_dev, directory.st_ino}};
}

}  // namespace host
