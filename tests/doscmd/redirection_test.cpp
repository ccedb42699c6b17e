// Redirection of standard input and output, and the refusal of pipes.
#include <gtest/gtest.h>

#include "tests/doscmd/doscmd_run.h"

namespace {

using doscmdtest::RunDoscmd;
using doscmdtest::WriteScript;
using testsupport::PathExists;
using testsupport::ReadFile;
using testsupport::TempTree;

struct OutputCase {
  const char* line;          // run in GAMES
  const char* parentFile;    // the file it must leave in GAMES' parent
  const char* content;
};

// Run in a subdirectory, like "TREEWIPE >..\SUBDEL.BAT": the file lands in
// the parent, whatever separator, spacing or position the redirection has,
// and an existing file is found whatever its case.
TEST(Redirection, WritesIntoTheParentDirectory) {
  const OutputCase cases[] = {
      {"MAKER >..\\SUBDEL.BAT", "SUBDEL.BAT", "one\ntwo\n"},
      {"maker>../SUBDEL.BAT", "SUBDEL.BAT", "one\ntwo\n"},
      {">..\\SUBDEL.BAT maker", "SUBDEL.BAT", "one\ntwo\n"},
      {"maker > ..\\subdel.bat", "SUBDEL.BAT", "one\ntwo\n"},
      {"echo hi>..\\SUBDEL.BAT", "SUBDEL.BAT", "hi\r\n"},
      {"echo hi >>..\\SUBDEL.BAT", "SUBDEL.BAT", "old\r\nhi \r\n"},
      {"echo a \"b > c\" >..\\SUBDEL.BAT", "SUBDEL.BAT", "a \"b > c\" \r\n"},
  };
  for (const OutputCase& c : cases) {
    SCOPED_TRACE(c.line);
    TempTree tree;
    tree.WriteFile("SUBDEL.BAT", "old\r\n");
    WriteScript(tree, "GAMES/maker", "echo one\necho two");
    auto result = RunDoscmd(c.line, tree / "GAMES", doscmdtest::WithEnv("PATH", tree / "GAMES"));
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(ReadFile(tree / c.parentFile), c.content);
    EXPECT_EQ(doscmdtest::NamesIn(tree.path()), (std::vector<std::string>{"GAMES", "SUBDEL.BAT"}));
  }
}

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

TEST(Redirection, InputReachesBuiltinsAndPrograms) {
  TempTree tree;
  tree.WriteFile("yes.txt", "y\r\n");
  tree.WriteFile("in.txt", "line from file\n");
  tree.WriteFile("a.dat", "a");
  WriteScript(tree, "reader", "read line; echo \"got $line\"");

  auto program = RunDoscmd("reader <in.txt", tree.path(), doscmdtest::WithEnv("PATH", tree.path()));
  EXPECT_EQ(program.output, "got line from file\n");

  auto erase = RunDoscmd("erase *.dat < yes.txt", tree.path());
  EXPECT_EQ(erase.status, 0) << erase.errors;
  EXPECT_FALSE(PathExists(tree / "a.dat"));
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
