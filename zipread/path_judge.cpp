// Judging paths by hashes first, exactly only where hashes meet.
#include "zipread/path_judge.h"

#include <algorithm>

#include "zipread/entry_names.h"

namespace zipread {

namespace {

// Path hashes one pass holds (8 bytes each), at most.
constexpr std::uint64_t kHashesPerPass = 2u << 20;

}  // namespace

// The hash visited at a '/' covers the bytes before it, so it equals HashPath of that prefix
// alone. Finding links above a path depends on this. "a/b/c" visits lengths 1 and 3 with the
// hashes of "a" and "a/b".
std::uint64_t HashPrefixes(const std::string& path, const std::function<void(std::size_t, std::uint64_t)>& visit) {
  // The mixer works on a copy, so the running state goes on unmixed to the next byte.
  auto finish = [](std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    return h ^ (h >> 33);
  };
  std::uint64_t state = 14695981039346656037ULL;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '/') visit(i, finish(state));
    state = (state ^ static_cast<unsigned char>(path[i])) * 1099511628211ULL;
  }
  return finish(state);
}

std::uint64_t HashPath(const std::string& path) {
  return HashPrefixes(path, [](std::size_t, std::uint64_t) {});
}

// A pass takes the paths whose hash falls in its share, so however many
// entries there are, each pass holds at most kHashesPerPass hashes.
PathJudge::PathJudge(ArchiveReader& reader, const PathOf& pathOf) {
  // The division rounds up: 2,097,152 entries take one pass, one more takes two. The minimum of 1
  // keeps the modulus in FindInShare from being zero when there are no entries.
  std::uint64_t passes = std::max<std::uint64_t>(1, (reader.entryCount() + kHashesPerPass - 1) / kHashesPerPass);
  for (std::uint64_t pass = 0; pass < passes; ++pass) FindInShare(reader, pathOf, pass, passes);
}

// Walks the archive up to three times: to collect hashes, to find links with paths below them, and
// to fetch those links' exact paths. The later walks are skipped when there is nothing left to
// look for.
void PathJudge::FindInShare(ArchiveReader& reader, const PathOf& pathOf, std::uint64_t share, std::uint64_t shares) {
  auto forEachPath = [&](const std::function<void(const ArchiveEntry&, const std::string&)>& visit) {
    reader.ForEachEntry([&](const ArchiveEntry& entry) {
      if (std::optional<std::string> path = pathOf(entry)) visit(entry, *path);
      return true;
    });
  };
  std::vector<std::uint64_t> paths;
  std::vector<std::uint64_t> links;
  forEachPath([&](const ArchiveEntry& entry, const std::string& path) {
    std::uint64_t hash = HashPath(path);
    // Equal paths have equal hashes and so fall in the same share; no duplicate is split between
    // two passes.
    if (hash % shares != share) return;
    paths.push_back(hash);
    if (entry.kind != EntryKind::kLink) return;
    links.push_back(hash);
    hasLinks_ = true;
  });
  std::sort(paths.begin(), paths.end());
  for (std::size_t i = 1; i < paths.size(); ++i) {
    if (paths[i] == paths[i - 1]) collidingHashes_.insert(paths[i]);
  }
  if (links.empty()) return;
  std::sort(links.begin(), links.end());
  std::unordered_set<std::uint64_t> blocking;  // hashes of links with a path below them
  forEachPath([&](const ArchiveEntry&, const std::string& path) {
    HashPrefixes(path, [&](std::size_t, std::uint64_t hash) {
      // The prefix's own hash decides the share, not that of the whole path, because links holds
      // just the link hashes of this share.
      if (hash % shares == share && std::binary_search(links.begin(), links.end(), hash)) blocking.insert(hash);
    });
  });
  if (blocking.empty()) return;
  // So far only hashes are known. The path strings let Judge tell a real link from a prefix that
  // merely has the same hash.
  forEachPath([&](const ArchiveEntry& entry, const std::string& path) {
    std::uint64_t hash = HashPath(path);
    if (entry.kind == EntryKind::kLink && blocking.count(hash)) {
      blockingLinkHashes_.insert(hash);
      blockingLinks_.insert(path);
    }
  });
}

// Needs paths made as the constructor's pathOf makes them, and StartWalk before each new walk. A
// repeated path outranks a link above it: the last return replaces both the verdict and other.
PathJudge::Verdict PathJudge::Judge(const ArchiveEntry& entry, const std::string& path, std::string& other) {
  Verdict verdict = Verdict::kTake;
  std::uint64_t hash = HashPrefixes(path, [&](std::size_t length, std::uint64_t prefix) {
    // The outermost link is named.
    if (verdict != Verdict::kTake || !blockingLinkHashes_.count(prefix)) return;
    std::string candidate = path.substr(0, length);
    if (blockingLinks_.count(candidate)) other = std::move(candidate), verdict = Verdict::kBelowLink;
  });
  // A hash outside this set belongs to one entry alone, so nothing is remembered for it. That
  // keeps seen_ small.
  if (!collidingHashes_.count(hash)) return verdict;
  std::vector<Seen>& seen = seen_[hash];
  auto first = std::find_if(seen.begin(), seen.end(), [&](const Seen& s) { return s.path == path; });
  if (first == seen.end()) {
    // The path is recorded even when it lies below a link, so a later entry of the same path is
    // still judged a repeat.
    seen.push_back({path, entry.kind, entry.name});
    return verdict;
  }
  other = first->name;
  return BothRestored(first->kind, entry.kind) ? Verdict::kAgain : Verdict::kDuplicate;
}

}  // namespace zipread
