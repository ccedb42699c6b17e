// Which entries of an archive come back under which path, judged with
// bounded memory whatever the number of entries: the first entry of a path
// is written, a later one is a duplicate (a directory named again is simply
// made once), and nothing is written below a link of the same archive,
// wherever it stands. The few paths that need an exact comparison are found
// first, by hashes, in passes over the archive; a walk then judges each
// entry in archive order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "zipread/archive_reader.h"

namespace zipread {

// 64-bit FNV-1a, finished by a mixer so its low bits spread well. Calls
// visit(length, hash) for each directory prefix of path (at each '/'),
// then returns the hash of the whole path.
std::uint64_t HashPrefixes(const std::string& path, const std::function<void(std::size_t, std::uint64_t)>& visit);
std::uint64_t HashPath(const std::string& path);

class PathJudge {
 public:
  // The path an entry is written under; nullopt when it is not written at all.
  using PathOf = std::function<std::optional<std::string>(const ArchiveEntry&)>;

  enum class Verdict {
    kTake,       // the first entry of its path
    kAgain,      // a directory whose path a directory before it has
    kDuplicate,  // another entry of the path came first
    kBelowLink,  // the first of its path, but below a link of the archive
  };

  // Walks the archive to find the paths more than one entry has (or whose
  // hashes collide) and the links other paths lie below.
  PathJudge(ArchiveReader& reader, const PathOf& pathOf);

  // Starts a walk: the paths seen so far are forgotten.
  void StartWalk() { seen_.clear(); }
  // The verdict on an entry met in archive order during a walk. other gets
  // the link (kBelowLink) or the name of the first entry of the path
  // (kDuplicate, kAgain).
  Verdict Judge(const ArchiveEntry& entry, const std::string& path, std::string& other);

  bool hasLinks() const { return hasLinks_; }

 private:
  void FindInShare(ArchiveReader& reader, const PathOf& pathOf, std::uint64_t share, std::uint64_t shares);

  struct Seen {
    std::string path;
    EntryKind kind;
    std::string name;
  };
  bool hasLinks_ = false;
  std::unordered_set<std::uint64_t> collidingHashes_;     // paths more than one entry has, or hash collisions
  std::unordered_set<std::uint64_t> blockingLinkHashes_;  // links some path lies below
  std::unordered_set<std::string> blockingLinks_;
  std::unordered_map<std::uint64_t, std::vector<Seen>> seen_;  // during one walk, colliding hashes only
};

}  // namespace zipread
