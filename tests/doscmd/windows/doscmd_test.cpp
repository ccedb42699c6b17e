// The interpreter on Windows: the command after /C taken from the command
// line as it stands, the built-ins, batch files, redirection and started
// programs on the system's own paths.
#include <gtest/gtest.h>
#include <windows.h>

#include "tests/doscmd/doscmd_run.h"
#include "tests/support/windows/command_line_run.h"
#include "tests/support/windows/links.h"
#include "tests/support/windows/wide_text.h"

namespace {

using doscmdtest::DosForm;
using doscmdtest::RunDoscmd;
using doscmdtest::RunInTree;
using doscmdtest::WriteBatch;
using testsupport::PathExists;
using testsupport::ReadFile;
using testsupport::RunResult;
using testsupport::TempTree;

// The interpreter's own command line, written out whole after its name.
RunResult RunWithCommandLine(const std::string& rest, const TempTree& tree) {
  testsupport::RunOptions options;
  options.directory = tree.path();
  return testsupport::RunCommandLine("\"" + testsupport::BinPath("doscmd") + "\" " + rest, options);
}

// A runner hands the command over as it stands: blanks and quotes reach
// ECHO as written; a command quoted whole is taken from inside its quotes,
// as cmd.exe takes it.
TEST(WindowsCommandLine, TheCommandAsItStands) {
  const struct {
    const char* rest;
    const char* output;
  } cases[] = {
      {"/C echo a   \"b  c\"  d", "a   \"b  c\"  d\r\n"},
      {"/c   echo lower-case switch", "lower-case switch\r\n"},
      {"/C \"echo quoted whole\"", "quoted whole\r\n"},
      {"/C echo 100%", "100%\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rest);
    TempTree tree;
    RunResult result = RunWithCommandLine(c.rest, tree);
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.output, c.output);
  }
}

TEST(WindowsBuiltins, WorkInsideABatchFile) {
  TempTree tree;
  tree.WriteFile("SUB/NOTES.TXT", "line one\r\nline two\r\n\x1Ahidden after end of file");
  WriteBatch(tree, "JOB.BAT", {"@echo off", "rem nothing > made.txt", "CD SUB", "cd", "type NOTES.TXT",
                               "chdir ..", "echo %1 and %2", "echo 100%%"});
  RunResult result = RunInTree("job first second", tree);
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(result.output, DosForm(tree / "SUB") + "\r\nline one\r\nline two\r\nfirst and second\r\n100%\r\n");
  EXPECT_FALSE(PathExists(tree / "made.txt"));
}

// The header names the directory and its drive as the system has them.
TEST(WindowsDir, ListsTheDirectoryOnItsDrive) {
  TempTree tree;
  tree.WriteFile("GAMES/X.TXT", "x");
  RunResult result = RunDoscmd("dir", tree.path());
  ASSERT_EQ(result.status, 0) << result.errors;
  const std::vector<std::string> lines = doscmdtest::Lines(result.output);
  ASSERT_GE(lines.size(), 4u) << result.output;
  EXPECT_EQ(lines[0], " Volume in drive " + DosForm(tree.path()).substr(0, 1) + " has no label");
  EXPECT_EQ(lines[1], " Directory of " + DosForm(tree.path()));

  RunResult below = RunDoscmd("dir GAMES", tree.path());
  EXPECT_EQ(below.status, 0) << below.errors;
  EXPECT_EQ(doscmdtest::Lines(below.output).at(1), " Directory of " + DosForm(tree / "GAMES"));
}

TEST(WindowsRedirection, OutputAppendAndInput) {
  TempTree tree;
  tree.MakeDirectory("sub");
  tree.WriteFile("in.txt", "y\r\n");
  tree.WriteFile("a.dat", "a");
  const std::string sub = tree / "sub";
  EXPECT_EQ(RunDoscmd("echo first>..\\OUT.TXT", sub).status, 0);
  EXPECT_EQ(RunDoscmd("echo second >> ..\\out.txt", sub).status, 0);
  EXPECT_EQ(ReadFile(tree / "OUT.TXT"), "first\r\nsecond \r\n");
  EXPECT_EQ(RunDoscmd("echo cut > out.txt", tree.path()).status, 0);
  EXPECT_EQ(ReadFile(tree / "OUT.TXT"), "cut \r\n");

  RunResult erase = RunDoscmd("erase *.dat < in.txt", tree.path());
  EXPECT_EQ(erase.status, 0) << erase.errors;
  EXPECT_FALSE(PathExists(tree / "a.dat"));
}

// A link at the name is never written through: what it names keeps its
// bytes, and the command does not run.
TEST(WindowsRedirection, NeverThroughALinkAtItsName) {
  TempTree tree;
  tree.WriteFile("target.txt", "precious");
  testsupport::SymbolicLink link(tree / "target.txt", tree / "out.txt", false);
  if (!link.made()) GTEST_SKIP() << "no symbolic link can be made here";
  // Wine 8 shows a link to a file as the file it names, by its attributes
  // and its handle alike: nothing a program asks can tell the two apart.
  const DWORD attributes = GetFileAttributesW(testsupport::WideText(tree / "out.txt").c_str());
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    GTEST_SKIP() << "the system shows this link to a file as the file itself (Wine)";
  }
  for (const char* redirection : {">", ">>"}) {
    SCOPED_TRACE(redirection);
    RunResult result = RunDoscmd(std::string("echo over ") + redirection + " out.txt", tree.path());
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.errors.find("File creation error - out.txt"), std::string::npos) << result.errors;
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(ReadFile(tree / "target.txt"), "precious");
  }
}

// A program gets its words as the C runtime splits them back, its
// redirected streams as its own, and its exit code is the line's status.
// The program is the interpreter itself, found beside the running one.
TEST(WindowsPrograms, WordsStreamsAndStatus) {
  TempTree tree;
  tree.WriteFile("IN.TXT", "@echo off\r\necho from the file\r\n");
  RunResult words = RunDoscmd("doscmd /C echo \"a  b\"  c\\", tree.path());
  EXPECT_EQ(words.status, 0) << words.errors;
  EXPECT_EQ(words.output, "\"a  b\" c\\\r\n");

  RunResult streams = RunDoscmd("doscmd < IN.TXT > OUT.TXT", tree.path());
  EXPECT_EQ(streams.status, 0) << streams.errors;
  EXPECT_EQ(streams.output, "");
  EXPECT_EQ(ReadFile(tree / "OUT.TXT"), DosForm(tree.path()) + ">from the file\r\n");

  RunResult failed = RunDoscmd("doscmd /C type nosuch.txt", tree.path());
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.errors, "File not found - nosuch.txt\r\n");
}

}  // namespace
