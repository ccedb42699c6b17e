// Link-refusing directory walks for the extractor.
#include "outside/zip/safe_paths.h"

#include <cerrno>
#include <cstddef>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include "host/directory_fd.h"
#include "host/file_open.h"
#include "host/file_record.h"
#include "host/inherited_acl.h"
#include "outside/zip/per_thread.h"

namespace zipio {

namespace {

using Identity = host::FileIdentity;

std::optional<Identity> IdentityOf(int fd) {
  const std::optional<host::FileRecord> status = host::RecordOf(fd);
  if (!status) return std::nullopt;
  return status->identity;
}

// Closes fd, keeping errno.
void CloseKeepingErrno(int fd) {
  const int saved = errno;
  host::CloseDescriptor(fd);
  errno = saved;
}

// A second descriptor of fd; -1 with errno set.
int Duplicate(int fd) { return host::DuplicateDescriptor(fd).release(); }

// Makes the directory name in parentFd (or finds it made meanwhile) and
// opens it. One made here loses the access ACL a default ACL of its parent
// gave it: its mode alone says who may enter it. -1 with errno set.
// The directories this process made, by identity.
std::mutex madeMutex;
std::set<std::pair<std::uint64_t, std::uint64_t>> madeDirectories;

int MakeDirectory(int parentFd, const std::string& name) {
  const int failure = host::MakeDirectoryAt(parentFd, name);
  const bool made = failure == 0;
  if (!made && failure != EEXIST) return errno = failure, -1;
  const int fd = host::OpenSubdirectory(parentFd, name).release();
  if (fd < 0 || !made) return fd;
  if (const int error = host::DropInheritedAcl(fd); error != 0) {
    host::CloseDescriptor(fd);
    errno = error;
    return -1;
  }
  if (const std::optional<Identity> identity = IdentityOf(fd)) {
    const std::lock_guard lock(madeMutex);
    madeDirectories.emplace(identity->device, identity->inode);
  }
  return fd;
}

// The last directory one thread opened below a target, with the identity of
// every directory on its way there. The next one is reached from it: down
// into its subdirectories, or up through ".." where each step must land on
// the directory recorded, so a directory moved or swapped meanwhile is never
// taken for another. Entries come in tree order, so in a deep tree each
// directory costs a step or two instead of a walk from the target. Holds one
// descriptor.
class DirectoryCursor {
 public:
  ~DirectoryCursor() { Forget(); }

  int Open(int rootFd, const std::vector<std::string>& parts, std::size_t count, bool create) {
    std::optional<Identity> root = IdentityOf(rootFd);
    if (!root) return -1;
    std::size_t common = 0;
    if (fd_ >= 0 && *root == identities_[0]) {
      while (common < count && common < parts_.size() && parts_[common] == parts[common]) ++common;
    }
    int current = -1;
    std::size_t level = 0;
    // Up from the cursor only when that is shorter than down from the target.
    if (fd_ >= 0 && common > 0 && parts_.size() - common < common) {
      current = Climb(common);
      level = common;
    }
    if (current < 0) {
      current = Duplicate(rootFd);
      level = 0;
      identities_.assign(1, *root);
    }
    identities_.resize(level + 1);
    parts_.assign(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(level));
    for (; level < count && current >= 0; ++level) current = Descend(current, parts[level], create);
    Forget();
    if (current < 0) return -1;
    fd_ = Duplicate(current);
    if (fd_ < 0) identities_.clear();
    return current;
  }

 private:
  // The cursor's directory at the given level, by ".." steps each checked
  // against the identity recorded; -1 when one does not match.
  int Climb(std::size_t level) {
    int current = Duplicate(fd_);
    for (std::size_t at = parts_.size(); at > level && current >= 0; --at) {
      const int up = host::OpenSubdirectory(current, "..").release();
      host::CloseDescriptor(current);
      current = up;
      if (current >= 0 && IdentityOf(current) != identities_[at - 1]) {
        host::CloseDescriptor(current);
        current = -1;
      }
    }
    return current;
  }

  // Steps from current (closed) into part, made first when missing and
  // create is set; records the step. -1 with errno set on failure.
  int Descend(int current, const std::string& part, bool create) {
    int next = host::OpenSubdirectory(current, part).release();
    if (next < 0 && errno == ENOENT && create) next = MakeDirectory(current, part);
    CloseKeepingErrno(current);
    if (next < 0) return -1;
    std::optional<Identity> identity = IdentityOf(next);
    if (!identity) {
      CloseKeepingErrno(next);
      return -1;
    }
    identities_.push_back(*identity);
    parts_.push_back(part);
    return next;
  }

  void Forget() {
    if (fd_ >= 0) CloseKeepingErrno(fd_);
    fd_ = -1;
  }

  int fd_ = -1;                       // the directory parts_ names below the target
  std::vector<std::string> parts_;
  std::vector<Identity> identities_;  // [0] the target, [i] the directory of parts_[0 .. i)
};

}  // namespace

int OpenDirectoryBelow(int rootFd, const std::vector<std::string>& parts, std::size_t count, bool create) {
  static PerThread<DirectoryCursor> cursor;
  return cursor.Get().Open(rootFd, parts, count, create);
}

bool MadeByThisRun(int fd) {
  const std::optional<Identity> identity = IdentityOf(fd);
  const std::lock_guard lock(madeMutex);
  return identity && madeDirectories.contains({identity->device, identity->inode});
}

}  // namespace zipio
