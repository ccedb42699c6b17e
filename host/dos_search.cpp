// DOS directory search over host directories: pattern, attribute mask and
// the host's mapping of file kinds and permissions onto DOS attributes.
#include "host/dos_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "host/dos_path.h"
#include "host/dos_search_state.h"
#include "host/name_parts.h"
#include "host/name_lookup.h"

namespace host {

namespace {

enum class Kind { kRegular, kDirectory, kLink, kOther };

Kind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return Kind::kRegular;
  if (S_ISDIR(mode)) return Kind::kDirectory;
  if (S_ISLNK(mode)) return Kind::kLink;
  return Kind::kOther;
}

Kind KindOfDirent(unsigned char type) {
  switch (type) {
    case DT_REG: return Kind::kRegular;
    case DT_DIR: return Kind::kDirectory;
    case DT_LNK: return Kind::kLink;
    default: return Kind::kOther;
  }
}

// The attributes that follow from the kind and the name alone.
std::uint8_t KindAttributes(Kind kind, std::string_view name) {
  std::uint8_t attributes = kind == Kind::kDirectory ? kDirectory : kArchive;
  if (name.size() > 1 && name[0] == '.' && !IsDotEntry(name)) attributes |= kHidden;
  return attributes;
}

bool IsRootDirectory(int directoryFd) {
  static const std::optional<std::pair<dev_t, ino_t>> kRoot = []() -> std::optional<std::pair<dev_t, ino_t>> {
    struct stat root;
    if (stat("/", &root) != 0) return std::nullopt;
    return std::make_pair(root.st_dev, root.st_ino);
  }();
  struct stat here;
  return kRoot && fstat(directoryFd, &here) == 0 && std::make_pair(here.st_dev, here.st_ino) == *kRoot;
}

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

// One raw listing entry that matched the pattern.
struct Candidate {
  std::string name;
  unsigned char type;
};

// Splits "SUB\*.*" into the host directory and the name pattern. nullopt for
// an invalid drive.
std::optional<std::pair<std::string, std::string_view>> SplitPattern(std::string_view dosPattern) {
  auto [directory, pattern] = SplitLastComponent(dosPattern);
  std::optional<std::string> host = ToHostPath(directory);
  if (!host) return std::nullopt;
  return std::make_pair(*host, pattern);
}

// A wildcard-free pattern names one entry: the exact spelling if listed,
// else the first case variant in byte order.
void KeepLookedUpName(std::vector<Candidate>& candidates, std::string_view pattern) {
  if (candidates.size() < 2) return;
  std::size_t chosen = 0;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (candidates[i].name == pattern) {
      chosen = i;
      break;
    }
    if (candidates[i].name < candidates[chosen].name) chosen = i;
  }
  Candidate kept = std::move(candidates[chosen]);
  candidates.clear();
  candidates.push_back(std::move(kept));
}

// The attributes of an entry whose status is known: read-only when the
// owner may not write it (a link's own mode never says so).
std::uint8_t AttributesOfStatus(const struct stat& info, std::string_view name) {
  std::uint8_t attributes = KindAttributes(KindOfMode(info.st_mode), name);
  if (!S_ISLNK(info.st_mode) && (info.st_mode & S_IWUSR) == 0) attributes |= kReadOnly;
  return attributes;
}

}  // namespace

bool DosSearch::First(std::string_view dosPattern, std::uint8_t attributeMask, SearchDetail detail) {
  State& state = *state_;
  state.entries.clear();
  state.next = 0;
  auto split = SplitPattern(dosPattern);
  if (!split) {
    state.error = ENODEV;
    return false;
  }
  const auto& [directory, pattern] = *split;
  std::unique_ptr<DIR, DirCloser> dir(opendir(directory.c_str()));
  if (!dir) {
    state.error = errno;
    return false;
  }
  std::vector<Candidate> candidates;
  while (const dirent* raw = readdir(dir.get())) {
    std::string_view name = raw->d_name;
    if (!IsDosAddressable(name) || !MatchesDosPattern(pattern, name)) continue;
    candidates.push_back({std::string(name), raw->d_type});
  }
  if (!HasWildcard(pattern)) KeepLookedUpName(candidates, pattern);

  int fd = dirfd(dir.get());
  std::optional<bool> atRoot;  // asked only when a "." or ".." entry turns up
  for (Candidate& candidate : candidates) {
    Kind kind = KindOfDirent(candidate.type);
    struct stat info;
    bool haveStatus = false;
    if (detail == SearchDetail::kFull || candidate.type == DT_UNKNOWN) {
      if (fstatat(fd, candidate.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
      kind = KindOfMode(info.st_mode);
      haveStatus = true;
    }
    if (kind == Kind::kOther) continue;
    DosEntry entry;
    entry.attributes = haveStatus && detail == SearchDetail::kFull ? AttributesOfStatus(info, candidate.name)
                                                                   : KindAttributes(kind, candidate.name);
    if (!MaskAdmits(entry.attributes, attributeMask)) continue;
    if (IsDotEntry(candidate.name)) {
      if (!atRoot) atRoot = IsRootDirectory(fd);
      if (*atRoot) continue;
    }
    if (haveStatus && detail == SearchDetail::kFull) {
      entry.size = kind == Kind::kDirectory ? 0 : static_cast<long long>(info.st_size);
      entry.mtime = static_cast<long long>(info.st_mtime);
    }
    entry.name = std::move(candidate.name);
    state.entries.push_back(std::move(entry));
  }
  state.error = state.entries.empty() ? ENOENT : 0;
  return !state.entries.empty();
}

std::optional<std::uint8_t> FileAttributes(std::string_view dosPath) {
  std::optional<std::string> host = ToHostPath(dosPath);
  if (!host) {
    errno = ENODEV;
    return std::nullopt;
  }
  struct stat info;
  if (lstat(host->c_str(), &info) != 0) return std::nullopt;
  if (KindOfMode(info.st_mode) == Kind::kOther) {
    errno = ENOENT;
    return std::nullopt;
  }
  std::string_view name = *host;
  std::size_t slash = name.rfind('/');
  if (slash != std::string_view::npos && slash + 1 < name.size()) name.remove_prefix(slash + 1);
  return AttributesOfStatus(info, name);
}

}  // namespace host
