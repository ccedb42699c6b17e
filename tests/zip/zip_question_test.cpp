// pkunzip's question about a differing file goes to the terminal the answer
// is read from, also when standard output is a file: nothing is asked where
// the user can't see it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"
#include "tests/textui_core/pty_session.h"
#include "tests/zip/zip_test_tree.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempTree;

TEST(ZipQuestion, AskedOnTheTerminalWhileOutputGoesToAFile) {
  TempTree tree;
  tree.WriteFile("SRC/first.txt", "archived first");
  tree.WriteFile("SRC/second.txt", "archived second");
  ASSERT_EQ(ziptest::RunTool("pkzip", {"-a", "../a.zip", "*.*"}, tree / "SRC").status, 0);
  for (std::string name : {"first.txt", "second.txt"}) tree.WriteFile("OUT/" + name, "local");

  const std::string line = "cd '" + tree / "OUT" + "' && exec '" + testsupport::BinPath("pkunzip") +
                           "' -d ../a.zip > ../log";
  // The answers are typed ahead: y for the first, n for the second.
  textuitest::PtySession terminal({"/bin/sh", "-c", line}, 80, 24);
  terminal.Type("y\nn\n");
  const int status = terminal.Finish();
  EXPECT_NE(terminal.output().find("first.txt exists. Overwrite (y/n/a)? "), std::string::npos) << terminal.output();
  EXPECT_NE(terminal.output().find("second.txt exists. Overwrite (y/n/a)? "), std::string::npos) << terminal.output();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << "not everything was extracted";
  EXPECT_EQ(ReadFile(tree / "OUT/first.txt"), "archived first");
  EXPECT_EQ(ReadFile(tree / "OUT/second.txt"), "local");
  EXPECT_EQ(ReadFile(tree / "log").find("Overwrite"), std::string::npos) << ReadFile(tree / "log");
}

// Without a terminal on standard input nothing is asked, on standard
// output or anywhere: a differing file is kept.
TEST(ZipQuestion, NotAskedWithoutATerminal) {
  TempTree tree;
  tree.WriteFile("SRC/first.txt", "archived first");
  ASSERT_EQ(ziptest::RunTool("pkzip", {"-a", "../a.zip", "*.*"}, tree / "SRC").status, 0);
  tree.WriteFile("OUT/first.txt", "local");
  testsupport::RunOptions options;
  options.directory = tree / "OUT";
  options.standardInput = "y\n";
  auto result = testsupport::RunProgram({testsupport::BinPath("pkunzip"), "-d", "../a.zip"}, options);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output.find("Overwrite"), std::string::npos) << result.output;
  EXPECT_EQ(ReadFile(tree / "OUT/first.txt"), "local");
}

}  // namespace
