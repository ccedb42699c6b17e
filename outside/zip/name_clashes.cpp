// Name joining for updates: one sorted list of every name on both sides,
// where a name of two kinds is two neighbours and the names below a name
// "N" follow from "N/" on.
#include "outside/zip/name_clashes.h"

#include <algorithm>
#include <string_view>
#include <tuple>

#include "zipread/entry_names.h"

namespace zipio {

namespace {

using zipread::EntryKind;

const char* KindName(EntryKind kind) {
  switch (kind) {
    case EntryKind::kDirectory: return "directory";
    case EntryKind::kLink: return "link";
    case EntryKind::kFile: break;
  }
  return "file";
}

EntryKind KindOf(SourceKind kind) {
  switch (kind) {
    case SourceKind::kDirectory: return EntryKind::kDirectory;
    case SourceKind::kLink: return EntryKind::kLink;
    case SourceKind::kFile: break;
  }
  return EntryKind::kFile;
}

// The name is only a view: the string behind it must outlive the sorted list.
struct Named {
  std::string_view name;
  EntryKind kind;
  bool onDisk;
  // Kind takes no part in the order. For equal names the archive's side comes first, since false
  // sorts before true.
  bool operator<(const Named& other) const { return std::tie(name, onDisk) < std::tie(other.name, other.onDisk); }
};

const char* Side(const Named& named) { return named.onDisk ? "on disk" : "in the archive"; }

// The first name below `above` (a file or link), if any.
const Named* FirstBelow(const std::vector<Named>& sorted, const Named& above) {
  const std::string below = std::string(above.name) + "/";
  // The search starts at "a/" and not at the next neighbour, because names such as "a-b" sort
  // between "a" and "a/b". The result points into `sorted`, so it holds only while that vector is
  // unchanged.
  auto at = std::lower_bound(sorted.begin(), sorted.end(), Named{below, EntryKind::kFile, false});
  return at != sorted.end() && at->name.starts_with(below) ? &*at : nullptr;
}

}  // namespace

std::vector<std::string> IndexByRestoredName(const std::vector<zipread::ArchiveEntry>& entries,
                                             std::unordered_map<std::string, std::size_t>& byName) {
  std::vector<std::string> clashes;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const zipread::ArchiveEntry& entry = entries[i];
    if (zipread::NamesTheTarget(entry)) continue;  // kept as it is, as the extractor passes it by
    std::string reason;
    std::optional<std::string> restored = zipread::RestoredName(entry.name, reason);
    if (!restored) {
      clashes.push_back(entry.name + ": the extractor refuses this name (" + reason + ")");
      continue;
    }
    // emplace leaves an existing name alone, so the index stays that of the first entry and later
    // ones are compared with it. Indices already in byName must belong to the same `entries`.
    auto [at, added] = byName.emplace(*restored, i);
    const zipread::ArchiveEntry& first = entries[at->second];
    if (!added && (first.kind != EntryKind::kDirectory || entry.kind != EntryKind::kDirectory)) {
      clashes.push_back(first.name + " and " + entry.name + ": both come back as " + *restored);
    }
  }
  return clashes;
}

std::string RestoredKey(const SourceFile& file) {
  // The last character of a directory's name is cut unchecked, so the name must end in '/': "sub/"
  // becomes "sub".
  return file.kind == SourceKind::kDirectory ? file.name.substr(0, file.name.size() - 1) : file.name;
}

std::vector<std::string> KindClashes(const std::vector<zipread::ArchiveEntry>& entries,
                                     const std::unordered_map<std::string, std::size_t>& oldByName,
                                     const std::vector<const SourceFile*>& files) {
  std::vector<std::string> keys;
  keys.reserve(files.size());
  // All keys are in place before any view of them is taken below, as a growing vector could move
  // the strings.
  for (const SourceFile* file : files) keys.push_back(RestoredKey(*file));
  std::vector<Named> sorted;
  sorted.reserve(oldByName.size() + files.size());
  for (const auto& [name, index] : oldByName) sorted.push_back({name, entries[index].kind, false});
  for (std::size_t i = 0; i < files.size(); ++i) sorted.push_back({keys[i], KindOf(files[i]->kind), true});
  // The map yields its names in no fixed order; sorting makes equal names neighbours and puts the
  // messages in name order.
  std::sort(sorted.begin(), sorted.end());

  std::vector<std::string> clashes;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    const Named& named = sorted[i];
    const std::string name(named.name);
    // With "a" a link in the archive and a directory on disk, this gives "a: a link in the
    // archive, a directory on disk".
    if (i + 1 < sorted.size() && sorted[i + 1].name == named.name && sorted[i + 1].kind != named.kind) {
      clashes.push_back(name + ": a " + KindName(named.kind) + " " + Side(named) + ", a " +
                        KindName(sorted[i + 1].kind) + " " + Side(sorted[i + 1]));
    }
    const bool sameNameBefore = i > 0 && sorted[i - 1].name == named.name;
    // A second entry of the same name can be passed over: either the first has made this search,
    // or it was a directory and the differing kinds are already reported.
    if (named.kind == EntryKind::kDirectory || sameNameBefore) continue;
    // One message per name is enough to refuse: a file "a" above "a/b" and "a/c" names only "a/b".
    if (const Named* below = FirstBelow(sorted, named)) {
      clashes.push_back(name + ": a " + KindName(named.kind) + " " + Side(named) + ", but " +
                        std::string(below->name) + " " + Side(*below) + " is below it");
    }
  }
  return clashes;
}

}  // namespace zipio
