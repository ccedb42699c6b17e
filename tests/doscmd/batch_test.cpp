// Batch files: run by base name, echo rules, %0-%9 and %%, status, hand-over
// to another batch file, and the erase script as the generator writes it.
#include <gtest/gtest.h>

#include <filesystem>

#include "erase_format/erase_script_format.h"
#include "tests/doscmd/doscmd_run.h"

namespace {

using doscmdtest::DosForm;
using doscmdtest::RunInTree;
using doscmdtest::WriteBatch;
using doscmdtest::WriteScript;
using testsupport::PathExists;
using testsupport::TempTree;

struct EchoCase {
  std::vector<std::string> lines;  // of RUN.BAT
  std::string output;              // "P" stands for the prompt "C:\...>"
};

std::string WithPrompt(std::string text, const std::string& prompt) {
  for (std::size_t at = text.find('P'); at != std::string::npos; at = text.find('P', at + prompt.size())) {
    text.replace(at, 1, prompt);
  }
  return text;
}

TEST(Batch, EchoRules) {
  const EchoCase cases[] = {
      {{"@echo off", "echo first", "echo second"}, "first\r\nsecond\r\n"},
      {{"echo off", "echo first"}, "Pecho off\r\nfirst\r\n"},
      {{"echo first", "@echo second"}, "Pecho first\r\nfirst\r\nsecond\r\n"},
      {{"@echo off", "echo", "echo on", "echo"}, "ECHO is off\r\nPecho\r\nECHO is on\r\n"},
      {{"@echo off", "echo.", "ECHO.dot", "Echo   spaced  out"}, "\r\ndot\r\nspaced  out\r\n"},
      {{"@echo off", "rem echo hidden > x | y", ":label", "", "echo shown"}, "shown\r\n"},
      {{"@echo off", "echo 100%%", "echo %9 empty"}, "100%\r\nempty\r\n"},
  };
  for (const EchoCase& c : cases) {
    SCOPED_TRACE(c.lines[1]);
    TempTree tree;
    WriteBatch(tree, "RUN.BAT", c.lines);
    auto result = RunInTree("run", tree);
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.output, WithPrompt(c.output, DosForm(tree.path()) + ">"));
  }
}

TEST(Batch, FoundByBaseNameInAnyCase) {
  for (const char* name : {"run", "RUN", "Run.Bat", "run.bat"}) {
    SCOPED_TRACE(name);
    TempTree tree;
    WriteBatch(tree, "RUN.BAT", {"@echo off", "echo ran"});
    auto result = RunInTree(name, tree);
    EXPECT_EQ(result.output, "ran\r\n");
  }
}

TEST(Batch, ParametersAndPercent) {
  TempTree tree;
  WriteBatch(tree, "ARGS.BAT", {"@echo off", "echo [%0] [%1] [%2] [%3] [%4] 100%% %%1"});
  auto result = RunInTree("args one \"two words\" three%four", tree);
  EXPECT_EQ(result.output, "[args] [one] [\"two words\"] [three%four] [] 100% %1\r\n");
}

// A parameter stays one argument, whatever it holds and wherever the batch
// line puts it, and is a wildcard only when the calling line left it unquoted.
TEST(Batch, ParameterNeverBecomesMoreThanOneWord) {
  TempTree tree;
  WriteScript(tree, "probe", "for a in \"$@\"; do printf '[%s]' \"$a\"; done; echo");
  WriteBatch(tree, "PASS.BAT", {"@probe %1 %2 %3", "@probe \"%1\""});
  auto result = RunInTree("pass \"a b\" \"c>d\" \"e|f\"", tree);
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(result.output, "[a b][c>d][e|f]\n[a b]\n");
  EXPECT_FALSE(PathExists(tree / "d"));

  tree.WriteFile("x.tmp", "");
  tree.WriteFile("*.tmp", "");
  WriteBatch(tree, "KILL.BAT", {"@erase %1"});
  RunInTree("kill \"*.tmp\"", tree);
  EXPECT_TRUE(PathExists(tree / "x.tmp"));
  EXPECT_FALSE(PathExists(tree / "*.tmp"));
  RunInTree("kill *.tmp", tree);
  EXPECT_FALSE(PathExists(tree / "x.tmp"));
}

TEST(Batch, StatusIsTheLastCommands) {
  struct Case {
    std::vector<std::string> lines;
    int status;
  } cases[] = {
      {{"@fail 7"}, 7},
      {{"@fail 7", "@echo done"}, 0},
      {{"@echo first", "@fail 3"}, 3},
      {{"@nosuchprogram"}, 1},
      {{"@exit 5", "@echo never"}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines[0]);
    TempTree tree;
    WriteScript(tree, "fail", "exit $1");
    WriteBatch(tree, "JOB.BAT", c.lines);
    auto result = RunInTree("job", tree);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.output.find("never"), std::string::npos);
  }
}

// A batch file whose ERASE lines left a file ends non-zero even when its
// last line succeeded: echoed lines (run one by one), silent ones (run
// together), patterns, and across a hand-over to another batch file.
TEST(Batch, StatusSaysWhetherItsErasesDidAllTheirWork) {
  struct Case {
    std::vector<std::string> lines;
    int status;
  } cases[] = {
      {{"erase a.tmp", "echo done"}, 0},
      {{"erase ro.tmp", "echo done"}, 1},
      {{"@echo off", "erase ro.tmp", "erase a.tmp", "echo done"}, 1},
      {{"@echo off", "erase gone.tmp", "echo done"}, 1},
      {{"@echo off", "erase *.none", "echo done"}, 1},
      {{"@echo off", "erase ro.tmp", "next"}, 1},
      {{"@echo off", "erase a.tmp", "next"}, 0},
      {{"@echo off", "erase ro.tmp", "exit 0"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines[c.lines.size() - 2]);
    TempTree tree;
    tree.WriteFile("a.tmp", "a");
    tree.WriteFile("ro.tmp", "r");
    std::filesystem::permissions(tree / "ro.tmp", std::filesystem::perms::owner_read);
    WriteBatch(tree, "JOB.BAT", c.lines);
    WriteBatch(tree, "NEXT.BAT", {"@echo next"});
    EXPECT_EQ(RunInTree("job", tree).status, c.status);
  }
}

// Running out of memory (here reading a batch file far larger than the
// address space allowed) ends the run with a message and a status of its
// own, never a crash.
TEST(Batch, NoMemoryEndsTheRunWithAMessage) {
  if (DOSCMD_TESTS_SANITIZED) GTEST_SKIP() << "the sanitizers' shadow memory needs more address space";
  TempTree tree;
  tree.WriteFile("HUGE.BAT", "");
  std::filesystem::resize_file(tree / "HUGE.BAT", 256u << 20);  // sparse: costs no disk
  testsupport::RunOptions options;
  options.directory = tree.path();
  options.setEnv["PATH"] = tree.path();
  options.shellPrefix = "ulimit -v 100000 &&";
  auto result = testsupport::RunProgram({testsupport::BinPath("doscmd"), "/C", "huge"}, options);
  EXPECT_EQ(result.status, 8);
  EXPECT_EQ(result.errors, "Insufficient memory\r\n");
}

// As in DOS, a batch file named in a batch file takes over: the first one
// does not go on afterwards. CD inside a batch file holds for its later lines.
TEST(Batch, HandsOverToAnotherBatchFile) {
  TempTree tree;
  WriteBatch(tree, "FIRST.BAT", {"@echo off", "cd sub", "second %1", "echo never"});
  WriteBatch(tree, "SECOND.BAT", {"echo in second with %1", "cd"});
  tree.WriteFile("sub/.keep", "");
  auto result = RunInTree("first x", tree);
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(result.output, "in second with x\r\n" + DosForm(tree / "sub") + "\r\n");
}

// A redirection on the line that calls a batch file holds for all its lines,
// the echoed ones included.
TEST(Batch, RedirectionCoversTheWholeBatchFile) {
  TempTree tree;
  WriteBatch(tree, "JOB.BAT", {"echo one", "@echo two"});
  auto result = RunInTree("job > out.txt", tree);
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(testsupport::ReadFile(tree / "out.txt"), DosForm(tree.path()) + ">echo one\r\none\r\ntwo\r\n");
}

// The erase script exactly as the generator writes it: header, then one
// line per file, names with blanks or "%" quoted and "%" doubled. The
// header's echoed text is typed out here: it is what the user sees.
TEST(Batch, EraseScriptErasesExactlyItsFiles) {
  TempTree tree;
  const std::vector<std::string> erased = {"x/A.TXT", "x/a b%c.txt", "x/x*y.txt", "x/sub/C", "x/r&d (1).txt"};
  const std::vector<std::string> kept = {"x/a b%%c.txt", "x/b%c.txt", "x/a", "x/xAy.txt", "x/KEEP.TXT", "x/X.DRS"};
  for (const auto& name : erased) tree.WriteFile(name, "e");
  for (const auto& name : kept) tree.WriteFile(name, "k");
  const std::string dir = DosForm(tree / "x");
  std::vector<std::string> lines(erase_format::kHeaderLines.begin(), erase_format::kHeaderLines.end());
  lines.insert(lines.end(), {"Erase " + dir + "\\A.TXT", "Erase \"" + dir + "\\a b%%c.txt\"", "Erase \"" + dir + "\\x*y.txt\"",
                             "Erase " + dir + "\\sub\\C", "Erase \"" + dir + "\\r&d (1).txt\""});
  WriteBatch(tree, "SUBDEL.BAT", lines);
  auto result = RunInTree("SUBDEL", tree);
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.output, DosForm(tree.path()) +
                               ">Echo off\r\nTrovex  \xE2\x89\xA1  Subdirectory Shrinker\r\nCleanup in Process!\r\n");
  for (const auto& name : erased) EXPECT_FALSE(PathExists(tree / name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(PathExists(tree / name)) << name;
}

TEST(Prompt, RunsTypedLinesUntilExit) {
  TempTree tree;
  tree.MakeDirectory("sub");
  auto result = testsupport::RunProgram({testsupport::BinPath("doscmd")},
                                        doscmdtest::WithInput("cd sub\necho hi\r\nexit 3\n", tree.path()));
  EXPECT_EQ(result.status, 3);
  const std::string top = DosForm(tree.path());
  EXPECT_EQ(result.output, top + ">\r\n" + top + "\\sub>hi\r\n\r\n" + top + "\\sub>");

  auto ended = testsupport::RunProgram({testsupport::BinPath("doscmd")},
                                       doscmdtest::WithInput("nosuch\n", tree.path()));
  EXPECT_EQ(ended.status, 1);
  EXPECT_NE(ended.errors.find("Bad command or file name"), std::string::npos);
}

}  // namespace
