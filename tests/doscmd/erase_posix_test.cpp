// ERASE and DEL with names only a POSIX host allows: quoted words are
// literal, so a "*" in them is part of the name.
#include <gtest/gtest.h>

#include "tests/doscmd/doscmd_run.h"

namespace {

using doscmdtest::NamesIn;
using doscmdtest::RunDoscmd;
using testsupport::TempTree;

struct NameCase {
  const char* line;
  std::vector<std::string> left;  // what the fixture holds afterwards
};

// Quoted words are literal: a "*" or a blank in them is part of the name.
TEST(Erase, QuotedNamesAreLiteralAndPatternsExpand) {
  const std::vector<std::string> fixture = {".hidden.txt", "a", "a b.txt", "a*b.txt", "aXb.txt", "b.txt", "sub"};
  const NameCase cases[] = {
      {"erase \"a*b.txt\"", {".hidden.txt", "a", "a b.txt", "aXb.txt", "b.txt", "sub"}},
      {"del \"a b.txt\"", {".hidden.txt", "a", "a*b.txt", "aXb.txt", "b.txt", "sub"}},
      {"erase a*b.txt", {".hidden.txt", "a", "b.txt", "sub"}},
      {"ERASE A?B.TXT", {".hidden.txt", "a", "b.txt", "sub"}},
      {"erase B.TXT A", {".hidden.txt", "a b.txt", "a*b.txt", "aXb.txt", "sub"}},
      {"erase *.txt", {".hidden.txt", "a", "sub"}},
      {"erase \"a\"*.txt", {".hidden.txt", "a", "a b.txt", "a*b.txt", "aXb.txt", "b.txt", "sub"}},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.line);
    TempTree tree;
    for (const auto& name : fixture) name == "sub" ? tree.MakeDirectory(name) : tree.WriteFile(name, "x");
    RunDoscmd(c.line, tree.path());
    EXPECT_EQ(NamesIn(tree.path()), c.left);
  }
}

}  // namespace
