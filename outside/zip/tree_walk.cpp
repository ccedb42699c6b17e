// Directory walk for the archiver: by directory descriptors (entries
// looked at and opened in the directory held open) so trees deeper than the system's path limit can be read, never
// following a link, names sorted bytewise so the archive does not depend on
// directory order.
#include "outside/zip/tree_walk.h"

#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <set>
#include <tuple>

#include "host/directory_fd.h"
#include "host/dos_path.h"
#include "host/dos_search.h"
#include "host/file_status.h"
#include "host/mount_point.h"
#include "host/name_parts.h"
#include "host/no_follow_path.h"
#include "host/process_id.h"
#include "host/unique_fd.h"
#include "host/unkept_metadata.h"
#include "outside/zip/archive_mode.h"
#include "outside/zip/memory_short.h"
#include "outside/zip/source_open.h"
#include "outside/zip/work_files.h"

namespace zipio {

namespace {

// Directories this deep or less keep their descriptor while a subdirectory
// is walked; deeper ones close it and open themselves again by path when
// another subdirectory follows, so the walk holds a bounded number of
// descriptors at any depth.
constexpr std::size_t kHeldDepth = 64;

// Past this length of its archive name, a directory holding files gets no
// entry of its own (WalkChild).
constexpr std::size_t kLongestDirectoryEntry = 4096;

using host::FileKind;
using host::FileStatus;

struct Walker {
  const WalkOptions& options;
  WalkResult result;
  // Entries already taken, as directory and name: only several patterns
  // can meet the same entry twice, so one pattern keeps none.
  std::set<std::tuple<std::uint64_t, std::uint64_t, std::string>> seen;
  host::NoFollowResolver resolver;

  bool Excluded(const FileStatus& st) const {
    return std::find(options.excluded.begin(), options.excluded.end(), st.identity) != options.excluded.end();
  }

  void Add(const FileStatus& dirStat, const std::string& name, const std::string& hostPath,
           const std::string& archivePath, const FileStatus& st, SourceKind kind, std::uint8_t unkept = 0) {
    if (options.patterns.size() > 1 &&
        !seen.emplace(dirStat.identity.device, dirStat.identity.inode, name).second) {
      return;
    }
    SourceFile file;
    file.hostPath = hostPath;
    if (options.keepPaths) {
      file.name = archivePath;
    } else {
      file.name = host::SplitHostPath(archivePath).name;
    }
    if (kind == SourceKind::kDirectory) file.name += '/';
    file.kind = kind;
    file.size = kind == SourceKind::kFile ? st.size : 0;
    file.mtime = st.modified.seconds;
    file.mtimeNanos = st.modified.nanos;
    file.mode = st.unixMode;
    file.hasOwner = st.hasOwner;
    file.uid = st.uid;
    file.gid = st.gid;
    file.dosAttributes = st.dosAttributes;
    file.hasNtfsTimes = st.hasNtfsTimes;
    file.accessed = st.accessed;
    file.created = st.created;
    file.wayBits = wayBits;
    file.unkept = unkept | st.unkept;
    result.files.push_back(std::move(file));
  }

  // Opens hostDir again after its descriptor was closed; it must still be
  // the directory it was (same device and inode).
  bool Reopen(host::UniqueFd& dir, const std::string& hostDir, const FileStatus& dirStat) {
    auto parent = resolver.OpenParent(hostDir);
    if (!parent) return Fail(hostDir, errno);
    dir = host::OpenSubdirectory(parent->directoryFd, parent->name);
    std::optional<FileStatus> st;
    if (!dir.valid() || !(st = host::StatusOf(dir.get()))) return Fail(hostDir, errno);
    if (st->identity != dirStat.identity) return Fail(hostDir, ENOENT);
    return true;
  }

  struct Child {
    std::string name;
    FileStatus st;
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
  // left behind is removed, and this run's own pass without a word.
  void TakeWorkFile(int dirFd, const std::string& name) {
    if (WorkFileProcess(name) == host::CurrentProcessId()) return;
    if (IsLeftoverWorkFile(name) && host::RemoveFileAt(dirFd, name) == 0) {
      result.leftoversRemoved.push_back(PathBelow(name));
    } else {
      result.liveWorkFiles.push_back(PathBelow(name));
    }
  }

  // Lists the open directory hostDir (at depth levels below the walk's
  // start): files matching the pattern, then (recursing) each subdirectory
  // in name order. False after an error was recorded.
  bool Walk(host::UniqueFd& dir, const std::string& pattern, std::size_t depth) {
    const std::optional<FileStatus> dirStatus = host::StatusOf(dir.get());
    std::vector<host::DirectoryEntry> entries;
    if (!dirStatus || !host::ReadDirectoryEntries(dir.get(), entries)) {
      return Fail(hostDir.empty() ? "." : hostDir, errno);
    }
    const FileStatus& dirStat = *dirStatus;
    const std::uint16_t outerWayBits = wayBits;
    wayBits &= BitsPastDirectory(dir.get(), dirStat.unixMode);
    // Everything is looked at first, so a closed descriptor is needed again
    // only for a later subdirectory.
    std::vector<Child> children;
    for (host::DirectoryEntry& entry : entries) {
      if (entry.error != 0) return Fail(PathBelow(entry.name), entry.error);
      Child child{std::move(entry.name), entry.status};
      if (IsNotEntered(child)) continue;
      if (child.st.kind == FileKind::kRegular && WorkFileProcess(child.name)) {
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
    if (child.st.kind != FileKind::kDirectory) return false;
    // Hidden as the DOS view tells it: a name with a dot first, or, where the
    // file system keeps them, the hidden or system attribute.
    const bool hidden = child.name[0] == '.' || (child.st.dosAttributes & (host::kHidden | host::kSystem)) != 0;
    return !options.recurse || (hidden && !options.hiddenDirectories);
  }

  // One entry of the directory walked; hostDir and archiveDir name the entry.
  bool WalkChild(host::UniqueFd& dir, const FileStatus& dirStat, const Child& child, std::size_t parentLength,
                 const std::string& pattern, std::size_t depth) {
    const FileStatus& st = child.st;
    if (st.kind == FileKind::kRegular || st.kind == FileKind::kLink) {
      if (host::MatchesDosPattern(pattern, child.name) && !Excluded(st)) {
        if (st.kind == FileKind::kLink && !ReadSourceLink(hostDir) && errno == EINVAL) {
          result.unstorableLinks.push_back(hostDir);
          return true;
        }
        Add(dirStat, child.name, hostDir, archiveDir, st,
            st.kind == FileKind::kRegular ? SourceKind::kFile : SourceKind::kLink);
      }
      return true;
    }
    if (st.kind != FileKind::kDirectory) return true;
    if (dir.get() < 0 && !Reopen(dir, hostDir.substr(0, parentLength), dirStat)) return false;
    if (host::IsMountRoot(dir.get(), child.name.c_str())) {
      result.mountRoots.push_back(hostDir);
      return true;
    }
    // Every entry holds its whole path, so a directory entry for each level
    // of a tree thousands of levels deep would store the square of its depth
    // in names. Past the system's path limit a directory gets an entry only
    // when it is empty; otherwise the entries below it imply it.
    const bool impliedWhenFilled = archiveDir.size() > kLongestDirectoryEntry;
    host::UniqueFd sub = host::OpenSubdirectory(dir.get(), child.name);
    if (!sub.valid()) return Fail(hostDir, errno);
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

// The archive name of a pattern's directory, from its host path: a drive
// ("C:"), leading separators, "." and ".." components dropped, so no stored
// name escapes.
std::string SafeArchiveDirectory(const std::string& hostDir) {
  std::string out;
  std::size_t start = 0;
  while (start <= hostDir.size()) {
    std::size_t end = hostDir.find_first_of(host::HostSeparators(), start);
    if (end == std::string::npos) end = hostDir.size();
    std::string part = hostDir.substr(start, end - start);
    const bool drive = start == 0 && part.size() == 2 && part[1] == ':';
    if (!part.empty() && part != "." && part != ".." && !drive) out += (out.empty() ? "" : "/") + part;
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
      while (hostDir.size() > 1 && host::HostSeparators().find(hostDir.back()) != std::string_view::npos &&
             hostDir[hostDir.size() - 2] != ':') {
        hostDir.pop_back();
      }
    }
    if (namePattern.empty()) namePattern = "*.*";
    host::UniqueFd top = host::OpenDirectory(hostDir.empty() ? "." : hostDir);
    if (!top.valid()) {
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
