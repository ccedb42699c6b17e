// Batch files on every host: run by base name, echo rules, %0-%9 and %%,
// the status of their erases, hand-over to another batch file, redirection
// of a whole batch file, and the prompt.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/doscmd/doscmd_run.h"

namespace {

using doscmdtest::DosForm;
using doscmdtest::RunInTree;
using doscmdtest::WriteBatch;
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
