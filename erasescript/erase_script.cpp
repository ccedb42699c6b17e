// Header, walk and erase lines of the erase script.
#include "erasescript/erase_script.h"

#include <vector>

#include "erase_format/erase_script_format.h"
#include "host/dos_path.h"
#include "host/dos_search.h"
#include "host/mount_point.h"
#include "host/name_lookup.h"

namespace erasescript {

namespace {

// A subdirectory the directory pass enters: a directory that a search with
// the directory bit alone admits (so neither hidden nor system), and not
// "." or "..".
bool IsEnteredSubdirectory(const host::DosEntry& entry) {
  return (entry.attributes & (host::kDirectory | host::kHidden | host::kSystem)) == host::kDirectory &&
         entry.name[0] != '.';
}

}  // namespace

bool IsKeptArchive(std::string_view fullPath) {
  std::size_t dot = fullPath.rfind('.');
  if (dot == std::string_view::npos || fullPath.find('\\', dot) != std::string_view::npos) return false;
  return host::EqualIgnoringCase(fullPath.substr(dot + 1, 3), "DRS");
}

// One level of the walk: one reading of its directory, serving first the
// file pass and then the directory pass, where the directory pass stands,
// and what is needed to come back to it from a subdirectory.
struct EraseScript::Level {
  host::DosSearch search;
  bool hasEntry = false;
  std::size_t pathLength = 0;  // length of the relative path of this level
  std::optional<host::DirectoryIdentity> identity;
};

EraseScript::EraseScript(const ScriptSettings& settings, std::string currentDirectory, ScriptOutput& output)
    : settings_(settings), output_(output), currentDirectory_(std::move(currentDirectory)) {}

void EraseScript::WriteScriptHeader() {
  for (std::string_view line : erase_format::kHeaderLines) output_.WriteLine(line);
}

std::unique_ptr<EraseScript::Level> EraseScript::VisitCurrentDirectory(
    const std::string& path, std::optional<host::DirectoryIdentity> identity) {
  auto level = std::make_unique<Level>();
  // Every kind of entry: files of any attribute, and the directories for
  // the directory pass.
  if (level->search.First("*.*", host::kAnyEntry, host::SearchDetail::kKindOnly)) {
    do {
      const host::DosEntry& entry = level->search.Entry();
      if ((entry.attributes & (host::kVolumeLabel | host::kDirectory)) == 0 &&
          host::MatchesDosPattern(settings_.FileMask, entry.name)) {
        WriteEraseLine(FullPathOf(currentDirectory_, path + entry.name));
      }
    } while (level->search.Next());
  }
  if (!settings_.Descend) return nullptr;
  level->hasEntry = level->search.Restart();
  level->pathLength = path.size();
  level->identity = identity;
  return level;
}

void EraseScript::WalkDirectory(std::string_view directory) {
  std::string path(directory);
  if (!path.empty()) {
    if (path.back() != ':' && path.back() != '\\') path += '\\';
    if (host::ChangeDirectory(directory) != 0) return;
  }
  std::vector<std::unique_ptr<Level>> levels;
  if (auto top = VisitCurrentDirectory(path, host::CurrentDirectoryIdentity())) levels.push_back(std::move(top));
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
    const host::DosEntry& entry = level.search.Entry();
    bool enter = IsEnteredSubdirectory(entry);
    std::string name = entry.name;
    level.hasEntry = level.search.Next();
    // The files of another file system mounted inside the tree are not the
    // tree's: they are not packed, so they get no erase line.
    if (!enter || host::IsMountRootInCurrentDirectory(name.c_str())) continue;
    std::optional<host::DirectoryIdentity> entered = host::EnterSubdirectory(name);
    if (!entered) continue;
    path.resize(level.pathLength);
    path += name;
    path += '\\';
    if (auto sublevel = VisitCurrentDirectory(path, entered)) levels.push_back(std::move(sublevel));
  }
}

std::string FullPathOf(std::string_view currentDirectory, std::string_view relative) {
  std::string full(currentDirectory);
  if (full.back() != '\\') full += '\\';
  full.append(relative);
  return full;
}

void EraseScript::WriteEraseLine(std::string_view fullPath) {
  if (settings_.KeepArchives && IsKeptArchive(fullPath)) return;
  // A path that can't be quoted gets no line.
  if (std::optional<std::string> line = erase_format::EraseLine(fullPath)) output_.WriteLine(*line);
}

}  // namespace erasescript
