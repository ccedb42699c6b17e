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
// current directory, where nothing is found: it is the user's tree, or the
// directory holding it.
TEST(ProgramSearch, OrderOfDirectoriesAndExtensions) {
  const SearchCase cases[] = {
      {"tool", {{"cur/TOOL.COM"}, {"cur/tool.exe"}, {"cur/TOOL.BAT"}, {"cur/tool"}}, nullptr},
      {"tool", {{"cur/tool.exe"}, {"cur/tool"}, {"p2/tool"}}, "p2/tool"},
      {"TOOL.EXE", {{"cur/TOOL.EXE"}}, nullptr},
      {"ToOl", {{"cur/tool.bat"}, {"p1/TOOL.COM"}}, "p1/TOOL.COM"},
      {"tool", {{"p1/TOOL.COM"}, {"p1/tool.exe"}, {"p1/TOOL.BAT"}, {"p1/tool"}}, "p1/TOOL.COM"},
      {"tool", {{"p1/tool.exe"}, {"p1/TOOL.BAT"}, {"p1/tool"}}, "p1/tool.exe"},
      {"tool", {{"p1/TOOL.BAT"}, {"p1/tool"}}, "p1/TOOL.BAT"},
      {"tool", {{"p1/tool"}, {"p2/TOOL.COM"}}, "p1/tool"},
      {"tool", {{"p1/tool", false}, {"p2/tool"}}, "p2/tool"},
      {"tool", {{"cur/tool/inner"}, {"p2/tool"}}, "p2/tool"},
      {"TOOL.EXE", {{"p1/TOOL.COM"}, {"p2/tool"}}, "p2/tool"},
      {"tool.bat", {{"cur/tool"}, {"p2/TOOL.BAT"}}, "p2/TOOL.BAT"},
      {"..\\cur\\tool", {{"cur/tool"}, {"p1/tool"}}, "cur/tool"},  // a path typed is taken as given
      {".\\tool.bat", {{"cur/tool.bat"}, {"p1/tool.bat"}}, "cur/tool.bat"},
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

// What a hostile tree, or the directory holding it, may plant in place of
// the tools: batch files and programs in the current directory ("cur"),
// reached by the bare word or through a relative PATH entry. None may run
// (each would leave the marker file); the tool in the one absolute PATH
// directory, p1, runs instead.
TEST(ProgramSearch, NothingFromTheCurrentDirectoryRuns) {
  const struct {
    const char* word;
    const char* planted;         // relative to the tree; .BAT files are batch files
    const char* relativeEntries; // PATH before p1
    bool dosForm = false;        // p1 written as a DOS path
  } cases[] = {
      {"TREEWIPE", "cur/treewipe.bat", ""},
      {"treewipe", "cur/TREEWIPE.BAT", ""},
      {"PKZIP", "cur/PKZIP.BAT", ""},
      {"pkzip", "cur/Pkzip.Bat", ""},
      {"PKUNZIP", "cur/pkunzip.bat", ""},
      {"LIST", "cur/list.bat", ""},
      {"PKZIP", "cur/pkzip", ""},
      {"PKZIP", "cur/PKZIP.EXE", ""},
      {"LIST", "cur/LIST.COM", ""},
      {"PKZIP", "cur/pkzip", ".:"},
      {"PKZIP", "cur/PKZIP.BAT", "./:"},
      {"PKZIP", "cur/pkzip", ":"},  // an empty entry
      {"PKUNZIP", "cur/bin/pkunzip", "bin:"},
      {"PKUNZIP", "cur/bin/PKUNZIP.BAT", "./bin;"},
      {"PKUNZIP", "cur/bin/tools/pkunzip", "bin\\tools;", true},
      {"LIST", "cur/bin/list", "C:bin;", true},
      {"TREEWIPE", "treewipe", "..:"},
      {"TREEWIPE", "TREEWIPE.BAT", "..;", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.word) + " with " + c.planted + " and PATH " + c.relativeEntries);
    TempTree tree;
    tree.MakeDirectory("cur");
    const std::string marker = tree / "MARKER";
    if (IsBatchName(c.planted)) {
      WriteBatch(tree, c.planted, {"@echo planted >" + doscmdtest::DosForm(marker)});
    } else {
      WriteScript(tree, c.planted, "touch '" + marker + "'");
    }
    WriteScript(tree, std::string("p1/") + c.word, "echo p1");
    const std::string p1 = c.dosForm ? doscmdtest::DosForm(tree / "p1") : tree / "p1";
    auto result = RunDoscmd(c.word, tree / "cur", doscmdtest::WithEnv("PATH", c.relativeEntries + p1));
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.output, "p1\n");
    EXPECT_FALSE(testsupport::PathExists(marker));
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
