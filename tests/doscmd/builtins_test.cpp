// The small built-ins (CD, TYPE, PAUSE, EXIT, CLS, REM) and the ways the
// command line reaches doscmd.
#include <gtest/gtest.h>

#include "tests/doscmd/doscmd_run.h"

namespace {

using doscmdtest::DosForm;
using doscmdtest::RunDoscmd;
using doscmdtest::WriteBatch;
using testsupport::RunProgram;
using testsupport::TempTree;

TEST(Builtins, WorkInsideABatchFile) {
  TempTree tree;
  // TYPE stops at the 0x1A byte, so the text after it must not appear. The hex escape ends there
  // only because "h" is no hex digit.
  tree.WriteFile("sub/notes.txt", "line one\r\nline two\r\n\x1Ahidden after end of file");
  // REM swallows its redirection too, and CD SUB finds the lower-case directory.
  WriteBatch(tree, "JOB.BAT", {"@echo off", "rem nothing > made.txt", "CD SUB", "cd", "type NOTES.TXT", "pause",
                               "chdir ..", "cls", "echo after"});
  // The single newline is the key PAUSE waits for.
  auto result = doscmdtest::RunInTree("job", tree, doscmdtest::WithInput("\n"));
  EXPECT_EQ(result.status, 0) << result.errors;
  // CLS adds nothing to redirected output.
  EXPECT_EQ(result.output, DosForm(tree / "sub") + "\r\nline one\r\nline two\r\n" +
                               "Press any key to continue . . . \r\nafter\r\n");
  EXPECT_FALSE(testsupport::PathExists(tree / "made.txt"));
}

// "/C" in either case, the line as one word or several.
TEST(Builtins, CommandLineForms) {
  TempTree tree;
  // Words after /C are joined with one blank, so "a " and "b" give "a  b", the same two blanks as
  // the single-word form.
  const std::vector<std::vector<std::string>> forms = {
      {"/C", "echo a  b"}, {"/c", "echo", "a ", "b"}, {"/C", "echo a", " b"}};
  for (const auto& form : forms) {
    std::vector<std::string> argv = {testsupport::BinPath("doscmd")};
    argv.insert(argv.end(), form.begin(), form.end());
    auto result = RunProgram(argv, doscmdtest::WithInput("", tree.path()));
    EXPECT_EQ(result.output, "a  b\r\n");
  }
  // Without /C the word is not run as a command.
  auto usage = RunProgram({testsupport::BinPath("doscmd"), "dir"}, doscmdtest::WithInput("", tree.path()));
  EXPECT_EQ(usage.status, 1);
  EXPECT_NE(usage.errors, "");
}

}  // namespace
