// Batch files where only a POSIX host has what the case needs: scripts as
// the programs a batch line starts, an address-space limit, and names that
// hold wildcard characters.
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

}  // namespace
