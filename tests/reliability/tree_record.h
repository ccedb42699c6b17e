// A record of a directory tree as it lies on disk (path, type, size, content
// hash, mode, link target, time) and the comparison of two such records.
// Links are recorded as links and never followed.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace reliability {

enum class EntryType { kFile, kDirectory, kLink, kOther };

struct TreeEntry {
  EntryType type = EntryType::kOther;
  std::uint64_t size = 0;
  std::uint64_t hash = 0;   // of the content, files only
  mode_t mode = 0;          // permission bits
  std::string linkTarget;   // links only
  timespec mtime{};  // files only
  bool readable = true;     // files only: false when the content could not be read
};

// Relative path (with '/') -> entry. The root itself is not in it.
using TreeRecord = std::map<std::string, TreeEntry>;

// Walks root without following links. Paths in skip (relative to root) are
// left out together with everything below them.
TreeRecord RecordTree(const std::string& root, const std::set<std::string>& skip = {});

// The content hash used in records (64-bit FNV-1a).
std::uint64_t ContentHash(const std::string& bytes);

// True when the two entries hold the same thing: type, size, content, link
// target, and (when withMode) permission bits.
bool SameContent(const TreeEntry& a, const TreeEntry& b, bool withMode = true);

// Paths whose entries differ between before and after (added, removed or
// changed, times of files included), as readable lines.
std::vector<std::string> DescribeChanges(const TreeRecord& before, const TreeRecord& after);

// Count of regular files and links in a record.
int CountFiles(const TreeRecord& record);

}  // namespace reliability
