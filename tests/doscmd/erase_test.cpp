// ERASE and DEL on every host: refusals, a missing file, and the
// confirmation of a pattern that takes every file.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/doscmd/doscmd_run.h"

namespace {

using doscmdtest::NamesIn;
using doscmdtest::RunDoscmd;
using doscmdtest::WriteBatch;
using testsupport::PathExists;
using testsupport::TempTree;

TEST(Erase, RefusesReadOnlyFilesAndDirectories) {
  TempTree tree;
  tree.WriteFile("ro.txt", "keep");
  tree.WriteFile("rw.txt", "go");
  tree.WriteFile("sub/inner.txt", "keep");
  std::filesystem::permissions(tree / "ro.txt", std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);

  auto single = RunDoscmd("erase ro.txt", tree.path());
  EXPECT_NE(single.status, 0);
  EXPECT_NE(single.errors.find("Access denied"), std::string::npos) << single.errors;
  EXPECT_TRUE(PathExists(tree / "ro.txt"));

  auto pattern = RunDoscmd("erase *.txt", tree.path());
  EXPECT_NE(pattern.errors.find("Access denied"), std::string::npos) << pattern.errors;
  EXPECT_TRUE(PathExists(tree / "ro.txt"));
  EXPECT_FALSE(PathExists(tree / "rw.txt"));

  auto directory = RunDoscmd("erase sub", tree.path());
  EXPECT_NE(directory.status, 0);
  EXPECT_NE(directory.errors.find("Access denied"), std::string::npos) << directory.errors;
  EXPECT_TRUE(PathExists(tree / "sub/inner.txt"));
}

// A missing file is reported and the batch file goes on with its next line.
TEST(Erase, MissingFileThenNextLine) {
  TempTree tree;
  tree.WriteFile("there.txt", "x");
  WriteBatch(tree, "JOB.BAT", {"@echo off", "erase gone.txt", "erase there.txt", "echo next"});
  auto result = doscmdtest::RunInTree("job", tree);
  EXPECT_NE(result.errors.find("File not found"), std::string::npos) << result.errors;
  EXPECT_EQ(result.output, "next\r\n");
  EXPECT_FALSE(PathExists(tree / "there.txt"));
}

// "*.*" asks first, reading standard input; only "Y" erases, and the end of
// input counts as no. Hidden files and directories stay either way.
TEST(Erase, EveryFilePatternAsksFirst) {
  struct Case {
    const char* line;
    const char* answers;
    bool erased;
  } cases[] = {
      {"erase *.*", "n\n", false}, {"erase *.*", "y\n", true},  {"del *", "Y\r\n", true},
      {"erase *.*", "", false},    {"erase *.*", "x\nn\n", false}, {"erase *.*", "maybe\ny\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " answered " + c.answers);
    TempTree tree;
    tree.WriteFile("a.txt", "x");
    tree.WriteFile("b", "x");
    tree.WriteFile(".profile", "x");
    tree.MakeDirectory("sub");
    auto result = RunDoscmd(c.line, tree.path(), doscmdtest::WithInput(c.answers));
    EXPECT_NE(result.output.find("Are you sure (Y/N)?"), std::string::npos) << result.output;
    std::vector<std::string> left = c.erased ? std::vector<std::string>{".profile", "sub"}
                                             : std::vector<std::string>{".profile", "a.txt", "b", "sub"};
    EXPECT_EQ(NamesIn(tree.path()), left);
  }
}

}  // namespace
