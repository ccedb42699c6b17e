// Fuzz target of the extractor's name judge, held against a plain model of
// its rules: the input is a list of entries, one a line, a kind letter
// (f file, d directory, l link) and a name; they become a stored archive,
// and each walk of the judge must give each entry the verdict the model
// gives it: the first entry of a path is taken, a later one is a duplicate
// (a directory after a directory is made again), and an entry below a link
// of the archive, wherever the link stands, is not written.
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fuzz/memory_file.h"
#include "tests/zipread/zip_bytes.h"
#include "zipread/archive_reader.h"
#include "zipread/entry_names.h"
#include "zipread/path_judge.h"

namespace {

using Verdict = zipread::PathJudge::Verdict;

void Check(bool condition) {
  if (!condition) std::abort();
}

std::vector<zipread_test::ZipEntry> EntriesOf(std::string_view text) {
  std::vector<zipread_test::ZipEntry> entries;
  while (!text.empty() && entries.size() < 200) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (line.size() < 2 || line.size() > 200) continue;
    zipread_test::ZipEntry entry(std::string(line.substr(1)), "x");
    if (line[0] == 'd') entry.unixMode = S_IFDIR | 0755, entry.data.clear();
    if (line[0] == 'l') entry.unixMode = S_IFLNK | 0777, entry.data = "target";
    entries.push_back(std::move(entry));
  }
  return entries;
}

// The verdicts by the rules, from every entry at once.
class Model {
 public:
  explicit Model(const std::vector<std::pair<std::string, zipread::EntryKind>>& paths) {
    std::set<std::string> links;
    for (const auto& [path, kind] : paths) {
      if (kind == zipread::EntryKind::kLink) links.insert(path);
    }
    for (const auto& [path, kind] : paths) {
      for (std::size_t at = path.find('/'); at != std::string::npos; at = path.find('/', at + 1)) {
        if (links.count(path.substr(0, at))) blocking_.insert(path.substr(0, at));
      }
    }
  }

  Verdict Judge(const std::string& path, zipread::EntryKind kind) {
    const auto first = seen_.find(path);
    if (first != seen_.end()) return zipread::BothRestored(first->second, kind) ? Verdict::kAgain : Verdict::kDuplicate;
    seen_.emplace(path, kind);
    for (std::size_t at = path.find('/'); at != std::string::npos; at = path.find('/', at + 1)) {
      if (blocking_.count(path.substr(0, at))) return Verdict::kBelowLink;
    }
    return Verdict::kTake;
  }

 private:
  std::set<std::string> blocking_;                  // links some path lies below
  std::map<std::string, zipread::EntryKind> seen_;  // the first kind of each path
};

std::optional<std::string> PathOf(const zipread::ArchiveEntry& entry) {
  std::string reason;
  return zipread::RestoredName(entry.name, reason);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zipread_test::ZipLayout layout;
  layout.entries = EntriesOf({reinterpret_cast<const char*>(data), size});
  const std::string bytes = zipread_test::Build(layout);
  const std::string path = fuzzsupport::MemoryFileWith(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  std::string error;
  auto reader = path.empty() ? nullptr : zipread::ArchiveReader::Open(path, error);
  if (!reader) return 0;
  std::vector<std::pair<std::string, zipread::EntryKind>> paths;
  reader->ForEachEntry([&](const zipread::ArchiveEntry& entry) {
    if (std::optional<std::string> restored = PathOf(entry)) paths.emplace_back(*restored, entry.kind);
    return true;
  });
  zipread::PathJudge judge(*reader, PathOf);
  for (int walk = 0; walk < 2; ++walk) {
    Model model(paths);
    judge.StartWalk();
    reader->ForEachEntry([&](const zipread::ArchiveEntry& entry) {
      const std::optional<std::string> restored = PathOf(entry);
      if (!restored) return true;
      std::string other;
      Check(judge.Judge(entry, *restored, other) == model.Judge(*restored, entry.kind));
      return true;
    });
  }
  return 0;
}
