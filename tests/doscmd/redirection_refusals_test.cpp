// Redirection on every host: a file that can't be opened stops the command,
// NUL discards, and pipes are refused.
#include <gtest/gtest.h>

#include "tests/doscmd/doscmd_run.h"

namespace {

using doscmdtest::RunDoscmd;
using testsupport::PathExists;
using testsupport::TempTree;

// A redirection that can't be opened is reported, and the command does not run.
TEST(Redirection, UnopenableFileStopsTheCommand) {
  const char* lines[] = {
      "erase victim.txt > nodir\\out.txt",
      "erase victim.txt < missing.txt",
      "erase victim.txt >",
      "erase victim.txt > D:\\out.txt",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    TempTree tree;
    tree.WriteFile("victim.txt", "x");
    auto result = RunDoscmd(line, tree.path());
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.errors, "");
    EXPECT_TRUE(PathExists(tree / "victim.txt"));
  }
}

TEST(Redirection, NulDiscardsOutput) {
  TempTree tree;
  auto result = RunDoscmd("echo hidden > NUL", tree.path());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "");
  EXPECT_TRUE(doscmdtest::NamesIn(tree.path()).empty());
}

// An unquoted "|" is refused before anything runs; a quoted one is text.
TEST(Redirection, PipeIsRefused) {
  TempTree tree;
  tree.WriteFile("victim.txt", "x");
  auto refused = RunDoscmd("echo y | erase victim.txt", tree.path());
  EXPECT_NE(refused.status, 0);
  EXPECT_NE(refused.errors.find("Pipes are not supported"), std::string::npos) << refused.errors;
  EXPECT_EQ(refused.output, "");
  EXPECT_TRUE(PathExists(tree / "victim.txt"));

  auto quoted = RunDoscmd("echo \"a|b\"", tree.path());
  EXPECT_EQ(quoted.status, 0);
  EXPECT_EQ(quoted.output, "\"a|b\"\r\n");
}

}  // namespace
