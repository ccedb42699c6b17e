// Runs build/bin/trovexcl in W of a temporary tree, with standard output a
// pipe (so it writes plain lines), and records each command line it hands
// to the command interpreter, with the directory it ran in (a shell script
// on POSIX, windows/recorder.cpp on Windows, each handing the command to
// the bundled interpreter).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"

namespace cmdlinetest {

// What PATH holds after the build's programs: the system's directories.
extern const char* const kSystemDirectories;

// The interpreter a user's system has as COMSPEC (Windows' cmd.exe, which
// looks for programs in the current directory first); empty on POSIX, where
// the recording interpreter (the bundled doscmd) stands for it.
extern const char* const kSystemInterpreter;

// A command as the interpreter got it, with each program of the build
// named by its DOS name (on Windows the front ends name them by their full
// paths, which the interpreter can't take for a file of the current
// directory).
std::string ProgramsByName(const std::string& command);

// The exit statuses trovexcl documents.
inline constexpr int kNotFound = 200;
inline constexpr int kNoSpace = 201;
inline constexpr int kNothingErased = 202;
inline constexpr int kExtractionFailed = 203;
inline constexpr int kRefused = 204;
inline constexpr int kInterrupted = 205;
inline constexpr int kNotAllErased = 206;
inline constexpr int kNoInterpreter = 208;
inline constexpr int kUsage = 209;
inline constexpr int kExtraWords = 210;
inline constexpr int kToolMissing = 211;
inline constexpr int kCantWrite = 212;

// Texts trovexcl writes.
inline const std::string kUsageText =
    " Trovex-CL  Ver. 1.0  \u2261  Subdirectory Shrinker\n"
    " Command Line Version of Trovex.\n"
    " Syntax: TROVEXCL {-U|-Z} DIRECTORY\n"
    " Examples of Use:\n"
    " TROVEXCL -U GAMES   -will UnTrovex GAMES Subdirectory.\n"
    " TROVEXCL -Z GAMES   -will Trovex GAMES Subdirectory.\n";
inline const std::string kNotFoundText = "     Sub-Directory Not Found.  Hit any key to continue\n";
inline const std::string kNoSpaceText = "  Insufficient Disk Space.  Hit any key to continue...\n";
inline const std::string kArchiveExistsText =
    "    A .DRS File Exists.  Only New or modified Files will be Added.\n"
    "                  Press any key to continue...... \n";
inline const std::string kTrovexComplete = "Trovex Processing Complete!\n";
inline const std::string kUnTrovexComplete = "UnTrovex Processing Complete!\n";

struct Outcome {
  int status = -1;
  std::string output;
  std::string errors;
  // One entry per command line the interpreter was given:
  // "<directory relative to W>: <command>", the directory "." for W itself.
  std::vector<std::string> commands;
};

struct RunSettings {
  std::map<std::string, std::string> setEnv{};  // added to the environment (COMSPEC: in place of the recorder)
  std::string shellPrefix{};                    // e.g. "ulimit -f 10;"
  std::string program{};                        // empty: build/bin/trovexcl
  std::string interpreter{};                    // COMSPEC; empty: the recording interpreter
  std::string path{};                           // empty: build/bin and the system directories
  // Shell lines the recording interpreter runs after each command, which is
  // "$2" there (to stage a failure of a step that follows a command).
  std::string afterCommand{};
};

class TrovexclTree {
 public:
  TrovexclTree();

  const testsupport::TempTree& tree() const { return tree_; }
  // Host path of W, or of a path below it.
  std::string W(const std::string& relative = "") const;
  void WriteFile(const std::string& relativeToW, const std::string& content) const;

  // On Windows the recording interpreter runs no shell lines: afterCommand
  // and shellPrefix are POSIX's alone.
  Outcome Run(const std::vector<std::string>& arguments, const RunSettings& settings = {}) const;

 private:
  // The recording interpreter, made ready for a run (on POSIX a script
  // written with the shell lines; on Windows a program of the suite, told
  // where to log in options): the path COMSPEC names.
  std::string Recorder(const std::string& afterCommand, testsupport::RunOptions& options) const;
  // The commands the recording interpreter wrote down, as Outcome has them.
  std::vector<std::string> CommandsLogged() const;

  testsupport::TempTree tree_;
  std::string log_;
};

// A run of trovexcl on a pseudo-terminal of its own, in W.
struct TerminalSession {
  std::vector<std::string> arguments{};
  int columns = 80;
  int rows = 25;
  bool outputToAFile = false;    // standard output into a file, as in "trovexcl -Z GAMES > log"
  std::string typeKeyOnceShown{};  // once the terminal shows it, "x" and Enter are typed; empty: never
  std::string term{};              // TERM for the run; empty: the one the tests run with
};

// What the terminal showed, the status, and the file standard output went to.
struct TerminalRun {
  int status = -1;
  std::string terminal;
  std::string log;
};

// On a POSIX host only.
TerminalRun RunOnATerminal(const TrovexclTree& w, const TerminalSession& session);

// Every regular file below a directory, as paths relative to it ("/"
// between components), sorted; directories are listed with a trailing "/".
std::vector<std::string> ListTree(const std::string& hostDirectory);

// GAMES with files at several depths, names that need quoting among them,
// and an empty directory.
void MakeGames(const TrovexclTree& w, const std::string& dir = "GAMES");
inline const std::vector<std::string> kGamesFiles = {
    "GAMES/",     "GAMES/100%.TXT",     "GAMES/EMPTY/",    "GAMES/MY FILE.TXT",   "GAMES/README.TXT",
    "GAMES/SUB/", "GAMES/SUB/DATA.BIN", "GAMES/SUB/DEEP/", "GAMES/SUB/DEEP/X.TXT"};
inline const std::vector<std::string> kGamesShrunk = {"GAMES/", "GAMES/EMPTY/", "GAMES/GAMES.drs", "GAMES/SUB/",
                                                      "GAMES/SUB/DEEP/"};

// The output ends with the completion line (or the erase's last line) and
// then one result line that matches the pattern.
bool EndsWithCompletionAndResult(const std::string& output, const std::string& completion,
                                 const std::string& resultPattern);
bool Contains(const std::string& text, const std::string& part);

}  // namespace cmdlinetest
