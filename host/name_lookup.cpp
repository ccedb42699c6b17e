// Case-insensitive name lookup in a host directory.
#include "host/name_lookup.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>

namespace host {

namespace {

// Lets unique_ptr close the directory stream on every way out; a null one from a failed opendir is
// never passed here.
struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

std::pair<std::string_view, std::string_view> SplitLastComponent(std::string_view dosPath) {
  // One past the last separator seen: 4 for "SUB\*.*", so the separator stays with the directory
  // part.
  std::size_t cut = 0;
  for (std::size_t i = 0; i < dosPath.size(); ++i) {
    if (IsDosSeparator(dosPath[i])) cut = i + 1;
  }
  // The colon counts only when no separator was found: "C:\X" already has cut 3.
  if (cut == 0 && dosPath.size() >= 2 && dosPath[1] == ':') cut = 2;
  return {dosPath.substr(0, cut), dosPath.substr(cut)};
}

std::string LowerAsciiText(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = LowerAscii(c);
  return lower;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

std::optional<std::string> FindEntryName(const std::string& hostDirectory, std::string_view name) {
  if (name.empty()) return std::nullopt;
  // lstat looks at the entry itself, so a link whose target is gone still counts as found, and an
  // exact match saves reading the directory.
  std::string exact = hostDirectory + "/" + std::string(name);
  struct stat info;
  if (lstat(exact.c_str(), &info) == 0) return std::string(name);

  std::unique_ptr<DIR, DirCloser> dir(opendir(hostDirectory.c_str()));
  if (!dir) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = readdir(dir.get())) {
    std::string_view candidate = entry->d_name;
    // readdir gives no fixed order, so the smallest match is kept: for "readme", "README" wins
    // over "Readme" whichever comes first.
    if (EqualIgnoringCase(candidate, name) && (!best || candidate < *best)) best = std::string(candidate);
  }
  return best;
}

}  // namespace host
