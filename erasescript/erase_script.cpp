// Header, walk and erase lines of the erase script.
#include "erasescript/erase_script.h"

#include <vector>

#include "host/dos_path.h"
#include "host/dos_quote.h"
#include "host/dos_search.h"

namespace erasescript {

namespace {

bool EqualsDrsIgnoringCase(std::string_view extension) {
  static constexpr std::string_view kDrs = "DRS";
  if (extension.size() != kDrs.size()) return false;
  for (std::size_t i = 0; i < kDrs.size(); ++i) {
    char c = extension[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != kDrs[i]) return false;
  }
  return true;
}

}  // namespace

bool IsKeptArchive(std::string_view fullPath) {
  std::size_t dot = fullPath.rfind('.');
  if (dot == std::string_view::npos || fullPath.find('\\', dot) != std::string_view::npos) return false;
  return EqualsDrsIgnoringCase(fullPath.substr(dot + 1, 3));
}

// One level of the walk: its directory pass, where it stands, and what is
// needed to come back to it from a subdirectory.
struct EraseScript::Level {
  host::DosSearch subdirectories;
  bool hasEntry = false;
  std::size_t pathLength = 0;  // length of the relative path of this level
  std::optional<host::DirectoryIdentity> identity;
};

EraseScript::EraseScript(const ScriptSettings& settings, ScriptOutput& output)
    : settings_(settings), output_(output), currentDirectory_(host::CurrentDirectory()) {}

void EraseScript::WriteScriptHeader() {
  output_.WriteLine("Echo off");
  output_.WriteLine("CLS");
  output_.WriteLine("Echo Trovex  \u2261  Subdirectory Shrinker");
  output_.WriteLine("Echo Cleanup in Process!");
}

std::unique_ptr<EraseScript::Level> EraseScript::VisitCurrentDirectory(const std::string& path) {
  host::DosSearch files;
  if (files.First(settings_.FileMask, host::kAnyEntry, host::SearchDetail::kKindOnly)) {
    do {
      const host::DosEntry& entry = files.Entry();
      if ((entry.attributes & (host::kVolumeLabel | host::kDirectory)) == 0) {
        WriteEraseLine(FullPathOf(path + entry.name));
      }
    } while (files.Next());
  }
  if (!settings_.Descend) return nullptr;
  auto level = std::make_unique<Level>();
  level->hasEntry = level->subdirectories.First("*.*", host::kDirectory, host::SearchDetail::kKindOnly);
  level->pathLength = path.size();
  level->identity = host::CurrentDirectoryIdentity();
  return level;
}

void EraseScript::WalkDirectory(std::string_view directory) {
  std::string path(directory);
  if (!path.empty()) {
    if (path.back() != ':' && path.back() != '\\') path += '\\';
    if (host::ChangeDirectory(directory) != 0) return;
  }
  std::vector<std::unique_ptr<Level>> levels;
  if (auto top = VisitCurrentDirectory(path)) levels.push_back(std::move(top));
  while (!levels.empty() && !output_.Failed()) {
    Level& level = *levels.back();
    if (!level.hasEntry) {
      levels.pop_back();
      if (levels.empty()) break;
      // Back in the parent; if ".." led elsewhere (the tree was moved), the
      // names below would no longer fit the paths, so the walk ends.
      if (host::ChangeDirectory("..") != 0 || !levels.back()->identity ||
          host::CurrentDirectoryIdentity() != levels.back()->identity) {
        break;
      }
      continue;
    }
    const host::DosEntry& entry = level.subdirectories.Entry();
    std::string name = entry.name;
    bool enter = (entry.attributes & host::kDirectory) != 0 && name[0] != '.';
    level.hasEntry = level.subdirectories.Next();
    if (!enter || host::EnterSubdirectory(name) != 0) continue;
    path.resize(level.pathLength);
    path += name;
    path += '\\';
    if (auto sublevel = VisitCurrentDirectory(path)) levels.push_back(std::move(sublevel));
  }
}

std::string EraseScript::FullPathOf(std::string_view relative) const {
  std::string full = currentDirectory_;
  if (full.back() != '\\') full += '\\';
  full.append(relative);
  return full;
}

void EraseScript::WriteEraseLine(std::string_view fullPath) {
  if (settings_.KeepArchives && IsKeptArchive(fullPath)) return;
  // A path an interpreter could misread is quoted; one that can't be quoted
  // gets no line rather than one that might name another file.
  std::optional<std::string> word = host::QuoteDosWord(fullPath, host::QuoteContext::kBatchFile);
  if (!word) return;
  output_.WriteLine("Erase " + *word);
}

}  // namespace erasescript
