// Component-by-component path walks with O_NOFOLLOW, and the erasing built on them.
#include "host/no_follow_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <utility>

#include "host/change_time.h"
#include "host/dos_path.h"

namespace host {

namespace {

// Files with more names than one that this process erased a name of: the
// unlink stamped a new change time on the names left, a change of the
// erase's own, not of the file. Shared by the erasing threads.
class OwnUnlinks {
 public:
  void Note(const struct stat& after) {
    std::lock_guard lock(mutex_);
    changed_[{after.st_dev, after.st_ino}] = after.st_ctim;
  }
  // True when the file's last change is one of this process's unlinks. A
  // time without nanoseconds (a coarse file system) could hide a later
  // change in the same step: it never counts.
  bool LastChangeWasOurs(const struct stat& info) {
    if (info.st_ctim.tv_nsec == 0) return false;
    std::lock_guard lock(mutex_);
    const auto found = changed_.find({info.st_dev, info.st_ino});
    return found != changed_.end() && found->second.tv_sec == info.st_ctim.tv_sec &&
           found->second.tv_nsec == info.st_ctim.tv_nsec;
  }

 private:
  std::mutex mutex_;
  std::map<std::pair<dev_t, ino_t>, timespec> changed_;
};

OwnUnlinks& TheOwnUnlinks() {
  static OwnUnlinks unlinks;
  return unlinks;
}

// Unlinks a name of a file that has others, noting the change time the
// unlink gave the file; 0 or the errno.
int UnlinkOneOfSeveralNames(int directoryFd, const std::string& name, const struct stat& checked) {
  const int fd = openat(directoryFd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  struct stat opened {};
  const bool same = fd >= 0 && fstat(fd, &opened) == 0 && opened.st_dev == checked.st_dev &&
                    opened.st_ino == checked.st_ino;
  int error = unlinkat(directoryFd, name.c_str(), 0) == 0 ? 0 : errno;
  struct stat after {};
  if (error == 0 && same && fstat(fd, &after) == 0 && after.st_nlink > 0) TheOwnUnlinks().Note(after);
  if (fd >= 0) close(fd);
  return error;
}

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

void NoFollowResolver::Forget() {
  cachedFd_.reset();
  cachedDirectory_.clear();
}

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

FileEraser::FileEraser(std::optional<timespec> keepChangedSince)
    : keepChangedSince_(keepChangedSince), clockStep_(keepChangedSince ? FileClockStep() : 0) {}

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
  // Looked at last, so that as little time as possible passes before the
  // unlink, which can't be made to depend on the file staying as it is.
  if (keepChangedSince_ && MayHaveChangedSince(info.st_ctim, *keepChangedSince_, clockStep_) &&
      !TheOwnUnlinks().LastChangeWasOurs(info)) {
    return kKeptAsChanged;
  }
  if (keepChangedSince_ && info.st_nlink > 1) return UnlinkOneOfSeveralNames(parent->directoryFd, parent->name, info);
  return unlinkat(parent->directoryFd, parent->name.c_str(), 0) == 0 ? 0 : errno;
}

}  // namespace host
