// Directory walk for the archiver: lstat-based, never follows a link, names
// sorted bytewise so the archive does not depend on directory order.
#include "outside/zip/tree_walk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "host/dos_path.h"
#include "host/dos_search.h"

namespace zipio {

namespace {

struct Walker {
  const WalkOptions& options;
  WalkResult result;
  std::set<std::string> seen;  // host paths already taken (patterns may overlap)

  bool Excluded(const struct stat& st) const {
    return std::any_of(options.excluded.begin(), options.excluded.end(),
                       [&](const auto& id) { return id.first == st.st_dev && id.second == st.st_ino; });
  }

  void Add(const std::string& hostPath, const std::string& archivePath, const struct stat& st, SourceKind kind) {
    if (!seen.insert(hostPath).second) return;
    SourceFile file;
    file.hostPath = hostPath;
    if (options.keepPaths) {
      file.name = archivePath;
    } else {
      file.name = archivePath.substr(archivePath.find_last_of('/') + 1);
    }
    if (kind == SourceKind::kDirectory) file.name += '/';
    file.kind = kind;
    file.size = kind == SourceKind::kFile ? static_cast<std::uint64_t>(st.st_size) : 0;
    file.mtime = st.st_mtim.tv_sec;
    file.mtimeNanos = st.st_mtim.tv_nsec;
    file.mode = st.st_mode;
    result.files.push_back(std::move(file));
  }

  // Lists one directory: files matching the pattern, then (recursing)
  // each subdirectory in name order. False after an error was recorded.
  bool Walk(const std::string& hostDir, const std::string& archiveDir, const std::string& pattern) {
    DIR* dir = opendir(hostDir.empty() ? "." : hostDir.c_str());
    if (dir == nullptr) return Fail(hostDir.empty() ? "." : hostDir, errno);
    std::vector<std::string> names;
    errno = 0;
    while (dirent* entry = readdir(dir)) {
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.push_back(entry->d_name);
    }
    int readError = errno;
    closedir(dir);
    if (readError != 0) return Fail(hostDir, readError);
    std::sort(names.begin(), names.end());

    for (const auto& name : names) {
      std::string hostPath = hostDir.empty() ? name : hostDir + "/" + name;
      if (!host::IsDosAddressable(name)) {
        result.skipped.push_back(hostPath);
        continue;
      }
      std::string archivePath = archiveDir.empty() ? name : archiveDir + "/" + name;
      struct stat st;
      if (lstat(hostPath.c_str(), &st) != 0) return Fail(hostPath, errno);
      if (S_ISDIR(st.st_mode)) {
        if (!options.recurse) continue;
        if (options.keepPaths) Add(hostPath, archivePath, st, SourceKind::kDirectory);
        if (!Walk(hostPath, archivePath, pattern)) return false;
      } else if ((S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) && host::MatchesDosPattern(pattern, name) &&
                 !Excluded(st)) {
        Add(hostPath, archivePath, st, S_ISREG(st.st_mode) ? SourceKind::kFile : SourceKind::kLink);
      }
    }
    return true;
  }

  bool Fail(const std::string& path, int error) {
    result.error = path + ": " + std::strerror(error);
    return false;
  }
};

// The archive name of a pattern's directory part: separators made '/',
// leading '/', "." and ".." components dropped, so no stored name escapes.
std::string SafeArchiveDirectory(const std::string& dosDir) {
  std::string out;
  std::size_t start = 0;
  while (start <= dosDir.size()) {
    std::size_t end = dosDir.find_first_of("/\\", start);
    if (end == std::string::npos) end = dosDir.size();
    std::string part = dosDir.substr(start, end - start);
    bool isDrive = start == 0 && part.size() == 2 && part[1] == ':';
    if (!part.empty() && part != "." && part != ".." && !isDrive) out += (out.empty() ? "" : "/") + part;
    start = end + 1;
  }
  return out;
}

}  // namespace

WalkResult WalkTree(const WalkOptions& options) {
  Walker walker{options, {}, {}};
  for (const auto& pattern : options.patterns) {
    std::size_t split = pattern.find_last_of("/\\");
    std::string dosDir = split == std::string::npos ? "" : pattern.substr(0, split + 1);
    std::string namePattern = split == std::string::npos ? pattern : pattern.substr(split + 1);
    std::string hostDir;
    if (!dosDir.empty()) {
      auto resolved = host::ToHostPath(dosDir);
      if (!resolved) {
        walker.result.error = dosDir + ": invalid drive";
        break;
      }
      hostDir = *resolved;
      while (hostDir.size() > 1 && hostDir.back() == '/') hostDir.pop_back();
    }
    if (namePattern.empty()) namePattern = "*.*";
    if (!walker.Walk(hostDir, SafeArchiveDirectory(dosDir), namePattern)) break;
  }
  return std::move(walker.result);
}

}  // namespace zipio
