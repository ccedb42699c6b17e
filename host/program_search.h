// The one search for the program or batch file a command word names. The
// interpreter runs what it finds, and the tool check asks it before anything
// is started, so the check approves exactly the program that will run.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

enum class ProgramKind { kExecutable, kBatchFile };

struct FoundProgram {
  std::string hostPath;
  ProgramKind kind;
};

// The PATH entries (":" and ";" both separate) that name a directory from
// the root, each as a host path after the DOS view's conversion ("\BIN" and
// "/usr/bin" both count). An empty entry, ".", "bin", ".." and every other
// relative entry is skipped: it would name a directory below the current
// one, which is the user's tree or the directory that holds it.
std::vector<std::string> PathDirectories();

// The directory of the programs that come with Trovex (doscmd, treewipe,
// pkzip, pkunzip, list). Installed, they live apart from those on the user's
// PATH: with trovex in PREFIX/bin they are in PREFIX/lib/trovex, and that is
// taken when it holds doscmd. Otherwise (the build's bin, or a bundled
// program itself) it is the running program's own directory. The installed
// directory comes first, so that programs an older installation left in
// PREFIX/bin never run in its stead.
std::string BundledProgramDirectory();

// The word a command line names an outside program by for the command
// interpreter, so that it runs exactly the file FindProgram finds, never
// one the current directory or the tree supplies: on POSIX the name
// itself, the bundled interpreter's search being FindProgram's; on
// Windows, where cmd.exe looks in the current directory first, the full
// path FindProgram gives, quoted, or where it finds nothing a full path
// no file has, so that the command fails to start.
std::string ProgramWordForInterpreter(std::string_view name);

// The bundled command interpreter, doscmd in BundledProgramDirectory() (on
// Windows doscmd.exe): COMSPEC's default, and the one that runs the erase.
std::string BundledInterpreter();

// A word with a directory part ("..\TOOLS\X", "C:\BIN\PKZIP.EXE") is looked
// up in that directory only. A bare word is looked up in each directory of
// PathDirectories(), then in BundledProgramDirectory(), and never
// in the current directory. In each, NAME.COM, NAME.EXE, NAME.BAT, then NAME
// are tried, case ignored. A word that has one of those extensions is tried
// as given, and a .COM or .EXE also without it (PKZIP.EXE finds the
// executable pkzip). A .BAT is a batch file and must be a readable regular
// file; anything else must be a regular file that may be executed (a link to
// one serves).
std::optional<FoundProgram> FindProgram(std::string_view commandWord);

// True for a regular file (a link to one serves) that may be executed.
bool IsRunnableFile(const std::string& hostPath);

}  // namespace host
