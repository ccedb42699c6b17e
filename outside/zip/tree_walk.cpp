// Directory walk for the archiver: by directory descriptors (openat,
// fstatat) so trees deeper than the system's path limit can be read, never
// following a link, names sorted bytewise so the archive does not depend on
// directory order.
#include "outside/zip/tree_walk.h"

#include <dirent.h>
#include <pthread.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cstring>
#include <exception>
#include <set>
#include <tuple>

#include "host/dos_path.h"
#include "host/dos_search.h"
#include "host/mount_point.h"
#include "host/name_parts.h"
#include "host/no_follow_path.h"
#include "host/unique_fd.h"
#include "host/unkept_metadata.h"
#include "outside/zip/archive_mode.h"
#include "outside/zip/memory_short.h"
#include "outside/zip/work_files.h"

namespace zipio {

namespace {

// Directories this deep or less keep their descriptor while a subdirectory
// is walked; deeper ones close it and open themselves again by path when
// another subdirectory follows, so the walk holds a bounded number of
// descriptors at any depth.
constexpr std::size_t kHeldDepth = 64;

int OpenSubdirectory(int parentFd, const char* name) {
  return openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The names in an open directory but "." and "..", sorted; false with errno.
bool ReadNames(int fd, std::vector<std::string>& names) {
  int copy = dup(fd);
  DIR* dir = copy < 0 ? nullptr : fdopendir(copy);
  if (dir == nullptr) {
    int error = errno;
    if (copy >= 0) close(copy);
    errno = error;
    return false;
  }
  errno = 0;
  while (dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.push_back(entry->d_name);
  }
  int readError = errno;
  closedir(dir);
  errno = readError;
  if (readError != 0) return false;
  std::sort(names.begin(), names.end());
  return true;
}

struct Walker {
  const WalkOptions& options;
  WalkResult result;
  // Entries already taken, as directory and name: only several patterns
  // can meet the same entry twice, so one pattern keeps none.
  std::set<std::tuple<dev_t, ino_t, std::string>> seen;
  host::NoFollowResolver resolver;

  bool Excluded(const struct stat& st) const {
    return std::any_of(options.excluded.begin(), options.excluded.end(),
                       [&](const auto& id) { return id.first == st.st_dev && id.second == st.st_ino; });
  }

  void Add(const struct stat& dirStat, const std::string& name, const std::string& hostPath,
           const std::string& archivePath, const struct stat& st, SourceKind kind, std::uint8_t unkept = 0) {
    if (options.patterns.size() > 1 && !seen.emplace(dirStat.st_dev, dirStat.st_ino, name).second) return;
    SourceFile file;
    file.hostPath = hostPath;
    if (options.keepPaths) {
      file.name = archivePath;
    } else {
      file.name = host::SplitHostPath(archivePath).name;
    }
    if (kind == SourceKind::kDirectory) file.name += '/';
    file.kind = kind;
    file.size = kind == SourceKind::kFile ? static_cast<std::uint64_t>(st.st_size) : 0;
    file.mtime = st.st_mtim.tv_sec;
    file.mtimeNanos = st.st_mtim.tv_nsec;
    file.mode = st.st_mode;
    file.uid = st.st_uid;
    file.gid = st.st_gid;
    file.wayBits = wayBits;
    file.unkept = unkept | host::StatusKinds(st);
    result.files.push_back(std::move(file));
  }

  // Opens hostDir again after its descriptor was closed; it must still be
  // the directory it was (same device and inode).
  bool Reopen(host::UniqueFd& dir, const std::string& hostDir, const struct stat& dirStat) {
    auto parent = resolver.OpenParent(hostDir);
    if (!parent) return Fail(hostDir, errno);
    dir.reset(OpenSubdirectory(parent->directoryFd, parent->name.c_str()));
    struct stat st;
    if (dir.get() < 0 || fstat(dir.get(), &st) != 0) return Fail(hostDir, errno);
    if (st.st_dev != dirStat.st_dev || st.st_ino != dirStat.st_ino) return Fail(hostDir, ENOENT);
    return true;
  }

  struct Child {
    std::string name;
    struct stat st;
  };

  // The directory being walked, as a host path relative to the start and as
  // an archive name. Every level appends its child's name and cuts it off
  // again, so a tree thousands of levels deep doesn't hold a copy of its
  // path for each level.
  std::string hostDir;
  std::string archiveDir;
  // What the directories from the start down to the one walked let through.
  std::uint16_t wayBits = 0777;

  static void AppendName(std::string& path, const std::string& name) {
    if (!path.empty()) path += '/';
    path += name;
  }

  // The host path of an entry of the directory being walked.
  std::string PathBelow(const std::string& name) const {
    std::string path = hostDir;
    AppendName(path, name);
    return path;
  }

  // A work file of pkzip or pkunzip is never packed; one a run that is gone
  // left behind is removed.
  void TakeWorkFile(int dirFd, const std::string& name) {
    if (IsLeftoverWorkFile(name) && unlinkat(dirFd, name.c_str(), 0) == 0) {
      result.leftoversRemoved.push_back(PathBelow(name));
    } else {
      result.liveWorkFiles.push_back(PathBelow(name));
    }
  }

  // Lists the open directory hostDir (at depth levels below the walk's
  // start): files matching the pattern, then (recursing) each subdirectory
  // in name order. False after an error was recorded.
  bool Walk(host::UniqueFd& dir, const std::string& pattern, std::size_t depth) {
    struct stat dirStat;
    std::vector<std::string> names;
    if (fstat(dir.get(), &dirStat) != 0 || !ReadNames(dir.get(), names)) {
      return Fail(hostDir.empty() ? "." : hostDir, errno);
    }
    const std::uint16_t outerWayBits = wayBits;
    wayBits &= BitsPastDirectory(dir.get(), dirStat);
    // Everything is looked at first, so a closed descriptor is needed again
    // only for a later subdirectory.
    std::vector<Child> children;
    for (auto& name : names) {
      Child child{std::move(name), {}};
      if (fstatat(dir.get(), child.name.c_str(), &child.st, AT_SYMLINK_NOFOLLOW) != 0) {
        return Fail(PathBelow(child.name), errno);
      }
      if (IsNotEntered(child)) continue;
      if (S_ISREG(child.st.st_mode) && WorkFileProcess(child.name)) {
        TakeWorkFile(dir.get(), child.name);
        continue;
      }
      if (!host::IsDosAddressable(child.name)) {
        result.skipped.push_back(PathBelow(child.name));
        continue;
      }
      children.push_back(std::move(child));
    }

    for (const Child& child : children) {
      const std::size_t hostMark = hostDir.size();
      const std::size_t archiveMark = archiveDir.size();
      AppendName(hostDir, child.name);
      AppendName(archiveDir, child.name);
      if (!WalkChild(dir, dirStat, child, hostMark, pattern, depth)) return false;
      hostDir.resize(hostMark);
      archiveDir.resize(archiveMark);
    }
    wayBits = outerWayBits;
    return true;
  }

  // A directory the walk does not enter is passed over without a word,
  // whatever its name. What is packed is what the erase script erases, so
  // hidden directories are left alone unless asked for (the shrink keeps the
  // old archive in one while the archiver runs).
  bool IsNotEntered(const Child& child) const {
    if (!S_ISDIR(child.st.st_mode)) return false;
    return !options.recurse || (child.name[0] == '.' && !options.hiddenDirectories);
  }

  // One entry of the directory walked; hostDir and archiveDir name the entry.
  bool WalkChild(host::UniqueFd& dir, const struct stat& dirStat, const Child& child, std::size_t parentLength,
                 const std::string& pattern, std::size_t depth) {
    const struct stat& st = child.st;
    if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) {
      if (host::MatchesDosPattern(pattern, child.name) && !Excluded(st)) {
        Add(dirStat, child.name, hostDir, archiveDir, st, S_ISREG(st.st_mode) ? SourceKind::kFile : SourceKind::kLink);
      }
      return true;
    }
    if (!S_ISDIR(st.st_mode)) return true;
    if (dir.get() < 0 && !Reopen(dir, hostDir.substr(0, parentLength), dirStat)) return false;
    if (host::IsMountRoot(dir.get(), child.name.c_str())) {
      result.mountRoots.push_back(hostDir);
      return true;
    }
    // Every entry holds its whole path, so a directory entry for each level
    // of a tree thousands of levels deep would store the square of its depth
    // in names. Past the system's path limit a directory gets an entry only
    // when it is empty; otherwise the entries below it imply it.
    const bool impliedWhenFilled = archiveDir.size() > PATH_MAX;
    host::UniqueFd sub(OpenSubdirectory(dir.get(), child.name.c_str()));
    if (sub.get() < 0) return Fail(hostDir, errno);
    const std::uint8_t unkept = options.keepPaths ? host::AttributeKinds(sub.get()) : 0;
    if (options.keepPaths && !impliedWhenFilled) {
      Add(dirStat, child.name, hostDir, archiveDir, st, SourceKind::kDirectory, unkept);
    }
    const std::size_t entriesBefore = result.files.size();
    if (depth >= kHeldDepth) dir.reset();
    if (!Walk(sub, pattern, depth + 1)) return false;
    if (options.keepPaths && impliedWhenFilled && result.files.size() == entriesBefore) {
      Add(dirStat, child.name, hostDir, archiveDir, st, SourceKind::kDirectory, unkept);
    }
    return true;
  }

  bool Fail(const std::string& path, int error) {
    ThrowWhenMemoryShort(error);
    result.error = path + ": " + std::strerror(error);
    return false;
  }
};

// The archive name of a pattern's directory, from its host path: leading
// '/', "." and ".." components dropped, so no stored name escapes.
std::string SafeArchiveDirectory(const std::string& hostDir) {
  std::string out;
  std::size_t start = 0;
  while (start <= hostDir.size()) {
    std::size_t end = hostDir.find('/', start);
    if (end == std::string::npos) end = hostDir.size();
    std::string part = hostDir.substr(start, end - start);
    if (!part.empty() && part != "." && part != "..") out += (out.empty() ? "" : "/") + part;
    start = end + 1;
  }
  return out;
}

// Walks every pattern on the calling thread.
WalkResult WalkOnThisThread(const WalkOptions& options) {
  Walker walker{options, {}, {}, {}, {}, {}};
  for (const auto& pattern : options.patterns) {
    // As DIR reads it: "SUB\*.TXT", "C:\W\*.TXT" and the drive-relative "C:*.TXT".
    host::SplitName split = host::SplitDirectory(pattern);
    std::string dosDir(split.directory);
    std::string namePattern(split.name);
    std::string hostDir;
    if (!dosDir.empty()) {
      auto resolved = host::ToHostPath(dosDir);
      if (!resolved) {
        walker.result.error = pattern + ": invalid drive";
        break;
      }
      hostDir = *resolved;
      while (hostDir.size() > 1 && hostDir.back() == '/') hostDir.pop_back();
    }
    if (namePattern.empty()) namePattern = "*.*";
    host::UniqueFd top(open(hostDir.empty() ? "." : hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (top.get() < 0) {
      walker.Fail(hostDir.empty() ? "." : hostDir, errno);
      break;
    }
    walker.hostDir = hostDir;
    walker.archiveDir = SafeArchiveDirectory(hostDir);  // the names as they are on disk, not as typed
    if (!walker.Walk(top, namePattern, 0)) break;
  }
  return std::move(walker.result);
}

// The walk recurses once a level. It runs on a thread of its own whose
// stack is reserved large (pages are only used as deep as the tree goes),
// so a tree tens of thousands of levels deep doesn't overflow it.
constexpr std::size_t kWalkStackBytes = std::size_t{1} << 30;

struct WalkJob {
  const WalkOptions* options;
  WalkResult result;
  std::exception_ptr failure;  // thrown on the walk's thread, rethrown on the caller's
};

void* RunWalk(void* opaque) {
  WalkJob& job = *static_cast<WalkJob*>(opaque);
  try {
    job.result = WalkOnThisThread(*job.options);
  } catch (...) {
    job.failure = std::current_exception();
  }
  return nullptr;
}

}  // namespace

WalkResult WalkTree(const WalkOptions& options) {
  WalkJob job{&options, {}, nullptr};
  pthread_attr_t attributes;
  pthread_t thread;
  const bool started = pthread_attr_init(&attributes) == 0 &&
                       pthread_attr_setstacksize(&attributes, kWalkStackBytes) == 0 &&
                       pthread_create(&thread, &attributes, RunWalk, &job) == 0;
  pthread_attr_destroy(&attributes);
  if (started) {
    pthread_join(thread, nullptr);
  } else {
    RunWalk(&job);  // no room for such a thread: walk on this one
  }
  if (job.failure) std::rethrow_exception(job.failure);
  return std::move(job.result);
}

}  // namespace zipio
