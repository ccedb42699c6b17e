// The erase script: its header, the walk of the tree below the current
// directory, and one erase line for each file found, DRS archives excepted.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "erasescript/script_output.h"
#include "host/dos_path.h"

namespace erasescript {

// Set once at start-up; nothing changes them.
struct ScriptSettings {
  std::string StartDirectory;   // relative to the current directory; empty: the current directory
  std::string FileMask = "*.*";  // pattern of each directory's file search
  bool Descend = true;          // the walk enters subdirectories
  bool KeepArchives = true;     // files with the extension DRS get no erase line
};

// True when the last component of fullPath has the extension DRS (at most
// its first three characters count), case ignored.
bool IsKeptArchive(std::string_view fullPath);

// The full DOS path of `relative` below currentDirectory (itself a DOS full
// path): "C:\W" and "A\B" give "C:\W\A\B"; at a root, "C:\" and "N.EXT" give
// "C:\N.EXT", with one backslash.
std::string FullPathOf(std::string_view currentDirectory, std::string_view relative);

class EraseScript {
 public:
  // currentDirectory: the DOS full path of the current directory at the
  // start, from which every full path is formed.
  EraseScript(const ScriptSettings& settings, std::string currentDirectory, ScriptOutput& output);

  void WriteScriptHeader();

  // Walks `directory` (relative to the current directory, empty for the
  // current one): a directory's files first, then its subdirectories depth
  // first, never hidden ones, never through a link and never into a mount
  // root. Iterative, with one
  // search per level, so any depth is walked. Changes the current directory
  // while it runs and leaves it at an unspecified level of the tree. Stops
  // early once output has failed.
  void WalkDirectory(std::string_view directory);

 private:
  struct Level;
  // Writes the erase lines of the current directory, whose relative path is
  // `path` and whose identity is given, and readies its directory pass;
  // nullptr when not descending.
  std::unique_ptr<Level> VisitCurrentDirectory(const std::string& path,
                                               std::optional<host::DirectoryIdentity> identity);
  void WriteEraseLine(std::string_view fullPath);

  const ScriptSettings& settings_;
  ScriptOutput& output_;
  std::string currentDirectory_;  // DOS form, as at the start
};

}  // namespace erasescript
