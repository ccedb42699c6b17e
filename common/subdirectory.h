// Entering and leaving the subdirectory an operation works on, with the
// refusals that keep an operation away from the directories above it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace common {

// The subdirectory an operation has changed into.
struct Subdirectory {
  // As given (typed, or the command-line parameter), used unchanged but for
  // a trailing separator or a leading ".\" dropped.
  std::string name;
  std::string dosPath;  // its full DOS path, read right after entering it
  // NAME + ".drs" as one word of a command line: quoted where an interpreter
  // could read more into it, and ".\NAME.drs" when NAME begins with "-", so
  // that no program takes it for an option.
  std::string archiveWord;
};

// Changes the current directory to the named subdirectory, or says why not:
// nothing is changed when the current directory can't be addressed in DOS form
// (a directory above holds "\", '"', a control character or bytes that are
// not UTF-8, or the host can't tell it), the name is blank (TrimBlanks gives
// ""), has more than one component (a trailing separator and a leading ".\"
// are dropped first), can't be quoted in a command line (it holds '"' or a
// control character), leads to the
// current directory, one of the directories above it or the root (".",
// "..", "\", the parent's full path, or a bind mount of any of them: the
// directory entered is compared with each by device and inode), is reached
// through a symbolic link (never a directory to this system: its ".." is not
// the directory it was entered from), or can't be changed to. The caller
// shows "not found".
struct EnteredOrWhyNot {
  std::optional<Subdirectory> entered;
  std::string whyNot;  // when not entered: "no such subdirectory", "a symbolic link, not a subdirectory", ...
};
EnteredOrWhyNot TryEnterSubdirectory(std::string_view name);
// The same when the reason is not wanted.
std::optional<Subdirectory> EnterSubdirectory(std::string_view name);

// Changes the current directory to ".." (the directory above the
// subdirectory); a failure ends the program with the run-time error report.
void LeaveSubdirectory();

// The archive's file name as looked up inside the subdirectory: name + ".DRS".
std::string ArchiveFileName(const Subdirectory& subdirectory);

}  // namespace common
