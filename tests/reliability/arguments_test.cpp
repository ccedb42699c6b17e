// Every program given missing, empty or garbage arguments ends with a message
// and a status of its own: no signal death, no sanitizer report, no hang.
#include <gtest/gtest.h>

#include "tests/reliability/promise.h"
#include "tests/reliability/shrink_bench.h"
#include "tests/reliability/bounded_run.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"

namespace reliability {
namespace {

// One run of a program: a bare name that BinPath turns into a path, and the words that follow it.
// An empty vector runs the program with no words at all, while {""} hands it one word of length
// zero.
struct ArgumentCase {
  const char* program;
  std::vector<std::string> arguments;
  bool messageExpected;  // a word on stdout or stderr; some programs may end silently
};

// Longer than the 4096 bytes Linux allows for a path and the 255 for a file name.
const std::string kLong(5000, 'A');
// Bytes that can't be UTF-8, control characters, and %s%n, which would reach for absent arguments
// if the word were ever used as a printf format. It holds no NUL, so the whole word fits in an
// argument.
const std::string kBytes = "\xff\xfe\x01\x7f\x80 \t%s%n";

std::vector<ArgumentCase> Cases() {
  std::vector<ArgumentCase> cases;
  for (const char* program : {"trovexcl", "treewipe", "doscmd", "pkzip", "pkunzip", "list", "trovex"}) {
    const bool quietAllowed = std::string(program) == "treewipe" || std::string(program) == "trovex" ||
                              std::string(program) == "doscmd";
    cases.push_back({program, {}, !quietAllowed});
    cases.push_back({program, {""}, false});
    cases.push_back({program, {"", ""}, false});
    cases.push_back({program, {"-"}, false});
    cases.push_back({program, {"--"}, false});
    cases.push_back({program, {"-Z"}, false});
    cases.push_back({program, {"-Z", ""}, false});
    cases.push_back({program, {"-U", ""}, false});
    cases.push_back({program, {"-Z", kLong}, false});
    cases.push_back({program, {"-e"}, false});
    cases.push_back({program, {"-ex", "-e"}, false});
    cases.push_back({program, {kLong}, false});
    cases.push_back({program, {kBytes, kBytes, kBytes}, false});
    // To pkzip "/C" is an archive at the root of the file system, which it
    // would make there; the rows are for the words of the others.
    if (std::string(program) != "pkzip") {
      cases.push_back({program, {"/C"}, false});
      cases.push_back({program, {"/C", ""}, false});
      cases.push_back({program, {"/C", "\"unclosed"}, false});
    }
    cases.push_back({program, {"-v", "NOSUCH.ZIP"}, false});
    cases.push_back({program, {"-d", "NOSUCH.ZIP", "*.*", "Q:\\"}, false});
    cases.push_back({program, {"NOSUCH.ZIP", "\\\\\\", "..\\..\\..\\", "C:"}, false});
    cases.push_back({program, {"-A", "GARBAGE.ZIP"}, false});  // GARBAGE.ZIP holds no archive
    cases.push_back({program, {"GARBAGE.ZIP"}, false});
  }
  return cases;
}

// The brackets make an empty argument visible as [], and words over 20 characters are cut, so
// kLong shows as 20 A's and "..." instead of 5000.
std::string Describe(const ArgumentCase& c) {
  std::string text = c.program;
  for (const auto& word : c.arguments) text += " [" + (word.size() > 20 ? word.substr(0, 20) + "..." : word) + "]";
  return text;
}

TEST(Arguments, EveryProgramEndsOrderlyOnMissingEmptyOrGarbageArguments) {
  for (const ArgumentCase& c : Cases()) {
    NoteFault();
    // A new tree for each case, so that what one program leaves behind can't affect the next.
    testsupport::TempTree temp;
    // Starts with the signature of a ZIP local header, so a check of the first four bytes alone
    // accepts it and parsing goes on into the text.
    temp.WriteFile("GARBAGE.ZIP", "PK\x03\x04 not really an archive");
    temp.WriteFile("ONE.TXT", "one");
    const TreeRecord before = RecordTree(temp.path());
    RunOptions options;
    options.directory = temp.path();
    // Not 0, so RunBounded keeps it instead of putting in its own 120 seconds.
    options.hangSeconds = 60;
    options.unsetEnv = {"COMSPEC"};
    options.setEnv["PATH"] = ProgramSearchPath();
    std::vector<std::string> argv = {testsupport::BinPath(c.program)};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const RunResult result = RunBounded(argv, options);
    // A status other than 0 is no failure here, since refusing such arguments is a proper end.
    EXPECT_FALSE(Crashed(result)) << Describe(c) << ": status " << result.status << (result.hung ? " (hung)" : "")
                                  << "\n" << result.errors.substr(0, 2000);
    if (c.messageExpected) {
      EXPECT_FALSE(result.output.empty() && result.errors.empty()) << Describe(c) << ": no message";
    }
    // Garbage arguments never cost the directory a file (trovexcl -Z/-U
    // of a non-directory find nothing to work on).
    const LossReport report = CheckNothingLost(before, temp.path(), "NONE");
    EXPECT_TRUE(report.lost.empty() && report.damaged.empty()) << Describe(c) << ":\n" << Lines(report.lost);
  }
}

// The screen programs again, on a pseudo-terminal so that they get as far as
// their screens; Esc and q once they have drawn.
TEST(Arguments, ScreenProgramsOnATerminalEndOrderly) {
  for (const char* program : {"list", "trovex"}) {
    // Nine argument lists for each of the two programs; NOSUCH.TXT is deliberately not created
    // below.
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {}, {""}, {kLong}, {kBytes}, {"NOSUCH.TXT"}, {"."}, {"EMPTY.TXT"}, {"BINARY.BIN"}, {"-h", "--", "/?"}}) {
      const ArgumentCase c{program, arguments, false};
      NoteFault();
      testsupport::TempTree temp;
      temp.WriteFile("EMPTY.TXT", "");
      temp.WriteFile("BINARY.BIN", NoiseBytes(20000, 9));
      RunOptions options;
      options.directory = temp.path();
      options.hangSeconds = 60;
      options.unsetEnv = {"COMSPEC"};
      options.setEnv["PATH"] = ProgramSearchPath();
      // The wrapper script gets its own options first, then "--", then the program and its
      // arguments, so a word such as "-h" comes after the separator.
      std::vector<std::string> argv = {RELIABILITY_PYTHON, RELIABILITY_SOURCE_DIR "/run_on_pty.py", "--step", "",
                                       "\x1bq\x1b", "--", testsupport::BinPath(program)};
      argv.insert(argv.end(), arguments.begin(), arguments.end());
      const RunResult result = RunBounded(argv, options);
      // The process run here is the Python wrapper, so the program's death by a signal can show as
      // a plain exit status: by the shell's convention 128 plus the signal number, 139 for SIGSEGV
      // (11).
      EXPECT_FALSE(Crashed(result) || result.status >= 128)
          << Describe(c) << ": status " << result.status << (result.hung ? " (hung)" : "");
    }
  }
}

}  // namespace
}  // namespace reliability
