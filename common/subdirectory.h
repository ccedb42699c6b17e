// Entering and leaving the subdirectory an operation works on, with the
// refusals that keep an operation away from the directories above it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace common {

// The subdirectory an operation has changed into.
struct Subdirectory {
  std::string name;     // as given (typed, or the command-line parameter), used unchanged
  std::string dosPath;  // its full DOS path, read right after entering it
  // NAME + ".drs" as one word of a command line: quoted where an interpreter
  // could read more into it, and ".\NAME.drs" when NAME begins with "-", so
  // that no program takes it for an option.
  std::string archiveWord;
};

// Changes the current directory to the named subdirectory. nullopt, with
// nothing changed, when the name is blank (TrimBlanks gives ""), can't be
// quoted in a command line (it holds '"' or a control character), names the
// current directory, one of its ancestors or a root (".", "..", "\", the
// parent's full path), is reached through a symbolic link (never a directory
// to this system: its ".." is not the directory it was entered from), or
// can't be changed to. The caller shows "not found".
std::optional<Subdirectory> EnterSubdirectory(std::string_view name);

// Changes the current directory to ".." (the directory above the
// subdirectory); a failure ends the program with the run-time error report.
void LeaveSubdirectory();

// The archive's file name as looked up inside the subdirectory: name + ".DRS".
std::string ArchiveFileName(const Subdirectory& subdirectory);

}  // namespace common
