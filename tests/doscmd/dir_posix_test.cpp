// DIR with names only a POSIX host allows: patterns and quoted names
// holding "*", directories named in the pattern, and control characters.
#include <gtest/gtest.h>

#include "tests/doscmd/doscmd_run.h"

namespace {

using doscmdtest::DosForm;
using doscmdtest::Lines;
using doscmdtest::RunDoscmd;
using doscmdtest::WideNames;
using testsupport::TempTree;

TEST(Dir, PatternsAndDirectories) {
  struct Case {
    const char* line;
    std::string directoryLine;  // relative to the tree
    std::vector<std::string> names;
  } cases[] = {
      {"dir sub /w", "\\sub", {"[.]", "[..]", "inner.txt"}},
      {"dir SUB\\*.TXT /w", "\\sub", {"inner.txt"}},
      {"dir a*b.txt /w", "", {"a*b.txt", "aXb.txt"}},
      {"dir \"a*b.txt\" /w", "", {"a*b.txt"}},
      {"dir readme /w", "", {"README", "readme.md"}},
      {"dir sub\\.. /w", "", {"[.]", "[..]", "a*b.txt", "aXb.txt", "README", "readme.md", "[sub]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TempTree tree;
    for (const char* file : {"a*b.txt", "aXb.txt", "README", "readme.md", "sub/inner.txt"}) tree.WriteFile(file, "");
    auto result = RunDoscmd(c.line, tree.path());
    EXPECT_EQ(result.status, 0) << result.errors;
    std::vector<std::string> lines = Lines(result.output);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], " Directory of " + DosForm(tree.path()) + c.directoryLine);
    EXPECT_EQ(WideNames(lines), c.names) << result.output;
  }
}

// A name can hold an escape sequence; the listing shows it harmlessly.
TEST(Dir, ControlCharactersInNamesAreShownAsQuestionMarks) {
  TempTree tree;
  tree.WriteFile("evil\x1b]0;owned\x07\x1b[2J.txt", "");
  for (const char* line : {"dir", "dir /w"}) {
    SCOPED_TRACE(line);
    auto result = RunDoscmd(line, tree.path());
    EXPECT_EQ(result.output.find('\x1b'), std::string::npos);
    EXPECT_NE(result.output.find("evil?]0;owned??[2J.txt"), std::string::npos) << result.output;
  }
}

}  // namespace
