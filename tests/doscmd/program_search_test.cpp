// Program search, the arguments a started program gets, and the status that
// comes back from it.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/doscmd/doscmd_run.h"

namespace {

using doscmdtest::RunDoscmd;
using doscmdtest::WriteBatch;
using doscmdtest::WriteScript;
using testsupport::TempTree;

struct Fixture {
  std::string path;  // relative to the tree: in "cur", "p1" or "p2"; .BAT files are batch files
  bool executable = true;
};

struct SearchCase {
  const char* typed;
  std::vector<Fixture> files;
  const char* ran;  // the fixture that must answer; nullptr: none is found
};

bool IsBatchName(const std::string& path) { return path.ends_with(".BAT") || path.ends_with(".bat"); }

// Each fixture names itself when run. PATH is p1 then p2; "cur" is the
// current directory, where only batch files are found: it is the user's
// tree, or the directory holding it.
TEST(ProgramSearch, OrderOfDirectoriesAndExtensions) {
  const SearchCase cases[] = {
      {"tool", {{"cur/TOOL.COM"}, {"cur/tool.exe"}, {"cur/TOOL.BAT"}, {"cur/tool"}}, "cur/TOOL.BAT"},
      {"tool", {{"cur/tool.exe"}, {"cur/tool"}, {"p2/tool"}}, "p2/tool"},
      {"TOOL", {{"cur/tool"}}, nullptr},
      {"TOOL.EXE", {{"cur/TOOL.EXE"}}, nullptr},
      {"ToOl", {{"cur/tool.bat"}, {"p1/TOOL.COM"}}, "cur/tool.bat"},
      {"tool", {{"p1/TOOL.COM"}, {"p1/tool.exe"}, {"p1/TOOL.BAT"}, {"p1/tool"}}, "p1/TOOL.COM"},
      {"tool", {{"p1/tool.exe"}, {"p1/TOOL.BAT"}, {"p1/tool"}}, "p1/tool.exe"},
      {"tool", {{"p1/TOOL.BAT"}, {"p1/tool"}}, "p1/TOOL.BAT"},
      {"tool", {{"p1/tool"}, {"p2/TOOL.COM"}}, "p1/tool"},
      {"tool", {{"p1/tool", false}, {"p2/tool"}}, "p2/tool"},
      {"tool", {{"cur/tool/inner"}, {"p2/tool"}}, "p2/tool"},
      {"TOOL.EXE", {{"p1/TOOL.COM"}, {"p2/tool"}}, "p2/tool"},
      {"tool.bat", {{"cur/tool"}, {"p2/TOOL.BAT"}}, "p2/TOOL.BAT"},
      {"..\\cur\\tool", {{"cur/tool"}, {"p1/tool"}}, "cur/tool"},  // a path typed is taken as given
      // What a hostile tree or its parent may hold in place of the tools
      // and the erase script.
      {"SUBDEL", {{"cur/SUBDEL.COM"}, {"cur/SUBDEL.EXE"}, {"cur/subdel"}, {"cur/SUBDEL.BAT"}}, "cur/SUBDEL.BAT"},
      {"PKZIP", {{"cur/pkzip"}, {"cur/PKZIP.EXE"}, {"p2/pkzip"}}, "p2/pkzip"},
      {"PKUNZIP", {{"cur/PKUNZIP.COM"}, {"p1/pkunzip"}}, "p1/pkunzip"},
      {"TREEWIPE", {{"cur/treewipe"}, {"p1/treewipe"}}, "p1/treewipe"},
      {"LIST", {{"cur/list"}, {"cur/LIST.COM"}, {"p2/list"}}, "p2/list"},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " with " + c.files[0].path);
    TempTree tree;
    tree.MakeDirectory("cur");
    for (const Fixture& file : c.files) {
      if (IsBatchName(file.path)) {
        WriteBatch(tree, file.path, {"@echo " + file.path});
      } else if (file.executable) {
        WriteScript(tree, file.path, "echo " + file.path);
      } else {
        tree.WriteFile(file.path, "echo " + file.path);
      }
    }
    auto result = RunDoscmd(c.typed, tree / "cur", doscmdtest::WithEnv("PATH", tree / "p1" + ":" + tree / "p2"));
    if (c.ran == nullptr) {
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.errors, "Bad command or file name\r\n");
      EXPECT_EQ(result.output, "");
      continue;
    }
    EXPECT_EQ(result.status, 0) << result.errors;
    std::string answer = result.output.substr(0, result.output.find_first_of("\r\n"));
    EXPECT_EQ(answer, c.ran);
  }
}

// doscmd's own directory comes last: with nothing on PATH, it still finds
// itself (and so the other bundled programs).
TEST(ProgramSearch, OwnDirectoryLast) {
  TempTree tree;
  auto result = RunDoscmd("DOSCMD /C echo nested", tree.path(), doscmdtest::WithEnv("PATH", ""));
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(result.output, "nested\r\n");
}

// Quotes are removed, nothing is expanded, and every word is one argument.
TEST(ProgramSearch, ArgumentsAreTheWordsAsWritten) {
  TempTree tree;
  tree.WriteFile("x.txt", "");
  WriteScript(tree, "probe", "for a in \"$@\"; do printf '[%s]' \"$a\"; done; echo");
  const struct {
    const char* line;
    const char* output;
  } cases[] = {
      {"probe a *.* \"b c\" \"\"", "[a][*.*][b c][]\n"},
      {"probe a\"b c\"d   e\t\tf", "[ab cd][e][f]\n"},
      {"probe \"$(touch y)\" ';' `x` %PATH% 100%%", "[$(touch y)][';'][`x`][%PATH%][100%%]\n"},
      {"probe -A -p -r GAMES.drs *.*", "[-A][-p][-r][GAMES.drs][*.*]\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto result = RunDoscmd(c.line, tree.path(), doscmdtest::WithEnv("PATH", tree.path()));
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.output, c.output);
  }
  EXPECT_FALSE(testsupport::PathExists(tree / "y"));
}

TEST(ProgramSearch, StatusComesBackFromTheProgram) {
  const struct {
    const char* body;
    int status;
  } cases[] = {{"exit 0", 0}, {"exit 7", 7}, {"exit 255", 255}, {"kill -9 $$", 128 + 9}, {"kill -15 $$", 128 + 15}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    TempTree tree;
    WriteScript(tree, "child", c.body);
    EXPECT_EQ(RunDoscmd("child", tree.path(), doscmdtest::WithEnv("PATH", tree.path())).status, c.status);
  }
}

TEST(ProgramSearch, UnknownCommand) {
  TempTree tree;
  tree.WriteFile("notes", "not a program");
  for (const char* line : {"nosuch", "notes", "nosuch.exe arg", "\"\""}) {
    SCOPED_TRACE(line);
    auto result = RunDoscmd(line, tree.path(), doscmdtest::WithEnv("PATH", tree.path()));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors, "Bad command or file name\r\n");
  }
}

}  // namespace
