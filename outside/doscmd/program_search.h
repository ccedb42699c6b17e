// The search for the program or batch file a command word names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace doscmd {

enum class ProgramKind { kExecutable, kBatchFile };

struct FoundProgram {
  std::string hostPath;
  ProgramKind kind;
};

// A word with a directory part ("..\TOOLS\X", "C:\BIN\PKZIP.EXE") is looked
// up in that directory only; a bare word as a batch file in the current
// directory, then in each PATH directory, then in this interpreter's own
// directory. In each, NAME.COM, NAME.EXE, NAME.BAT, then NAME are tried,
// case ignored (in the current directory only NAME.BAT). A word
// that has one of those extensions is tried as given, and a .COM or .EXE
// also without it (PKZIP.EXE finds the executable pkzip). .BAT files are
// batch files; anything else must be an executable regular file.
std::optional<FoundProgram> FindProgram(std::string_view commandWord);

}  // namespace doscmd
