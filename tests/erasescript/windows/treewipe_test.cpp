// treewipe on Windows: the script of fixture trees with the file system's
// own attributes, links never followed, and trees deeper than any path
// the system's current directory takes.
#include <gtest/gtest.h>
#include <windows.h>

#include "erasescript/erase_script.h"
#include "host/dos_path.h"
#include "tests/erasescript/script_checks.h"
#include "tests/support/temp_tree.h"
#include "tests/support/windows/links.h"
#include "host/wide_text.h"

namespace {

using scriptchecks::kHeader;
using scriptchecks::RunTreewipe;
using scriptchecks::TreeCase;
using scriptchecks::TreewipeOnTree;
using testsupport::RunResult;
using testsupport::TempTree;

void SetAttributes(const TempTree& tree, const std::string& name, DWORD attributes) {
  ASSERT_TRUE(SetFileAttributesW(host::WideText(tree / name).c_str(), attributes)) << name;
}

// Read-only files must lose the bit again for the tree to go.
void WriteReadOnly(const TempTree& tree, const std::string& name) {
  tree.WriteFile(name, "r");
  SetAttributes(tree, name, FILE_ATTRIBUTE_READONLY);
}

const TreeCase kTreeCases[] = {
    {"ArchivesKeptInAnyCase",
     [](const TempTree& t) {
       for (const char* name : {"A.DRS", "b.drs", "D.DRSX", "F.DRS.TXT", "SUB/H.drs"}) t.WriteFile(name, "x");
     },
     {},
     true,
     {"Erase {T}\\F.DRS.TXT"}},
    // Hidden and system are the file system's attributes here: such files
    // are listed, such directories are not entered.
    {"HiddenSystemAndReadOnlyFilesButNoHiddenOrSystemDirectory",
     [](const TempTree& t) {
       t.WriteFile("HIDDEN.TXT", "h");
       SetAttributes(t, "HIDDEN.TXT", FILE_ATTRIBUTE_HIDDEN);
       t.WriteFile("SYSTEM.TXT", "s");
       SetAttributes(t, "SYSTEM.TXT", FILE_ATTRIBUTE_SYSTEM);
       WriteReadOnly(t, "RO.TXT");
       t.WriteFile("HDIR/NOT.TXT", "n");
       SetAttributes(t, "HDIR", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY);
       t.WriteFile("SDIR/NOT.TXT", "n");
       SetAttributes(t, "SDIR", FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY);
     },
     {},
     true,
     {"Erase {T}\\HIDDEN.TXT", "Erase {T}\\SYSTEM.TXT", "Erase {T}\\RO.TXT"}},
    {"NamesAnInterpreterCouldMisread",
     [](const TempTree& t) {
       for (const char* name : {"a b.txt", "50%.txt", "(p)", "semi;colon", "amp&er", "my dir/f.txt"}) {
         t.WriteFile(name, "n");
       }
     },
     {},
     true,
     {"Erase \"{T}\\a b.txt\"", "Erase \"{T}\\50%%.txt\"", "Erase \"{T}\\(p)\"", "Erase \"{T}\\semi;colon\"",
      "Erase \"{T}\\amp&er\"", "Erase \"{T}\\my dir\\f.txt\""}},
    {"NamesBeyondAsciiAsTheyAre",
     [](const TempTree& t) { t.WriteFile("Jeux vidéo/Übung.txt", "u"); },
     {},
     true,
     {"Erase \"{T}\\Jeux vidéo\\Übung.txt\""}},
};

INSTANTIATE_TEST_SUITE_P(Trees, TreewipeOnTree, ::testing::ValuesIn(kTreeCases),
                         scriptchecks::CaseName);

// A link to a directory (a reparse point) is erased as an entry of its
// own; what it names is never walked.
TEST(Treewipe, ALinkToADirectoryIsErasedNeverFollowed) {
  TempTree tree;
  tree.WriteFile("OUT/KEEP.TXT", "k");
  tree.WriteFile("IN/FILE.TXT", "f");
  const testsupport::SymbolicLink link(tree / "OUT", tree / "IN/DIRLINK", true);
  if (!link.made()) GTEST_SKIP() << "no links here";
  RunResult result = RunTreewipe(tree / "IN", {"x"});
  EXPECT_EQ(result.status, 0);
  const std::string in = host::ToDosPath(tree / "IN");
  const std::vector<std::string> lines = scriptchecks::ScriptLines(result.output);
  EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()),
            (std::set<std::string>{"Erase " + in + "\\FILE.TXT", "Erase " + in + "\\DIRLINK"}));
}

// Far deeper than the 260 characters the system's own current directory
// takes: every file still gets its full path.
TEST(Treewipe, WalksATreeDeeperThanTheSystemsPathLimit) {
  TempTree tree;
  const std::string name = "level-name-of-twenty";
  std::string bottom = tree.path() + "\\";
  for (int i = 0; i < 30; ++i) {
    bottom += name;
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + host::WideText(bottom)).c_str(), nullptr)) << i;
    bottom += "\\";
  }
  HANDLE file = CreateFileW((L"\\\\?\\" + host::WideText(bottom + "BOTTOM.TXT")).c_str(), GENERIC_WRITE, 0,
                            nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  RunResult result = RunTreewipe(tree.path(), {"x"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "Erase " + host::ToDosPath(bottom) + "BOTTOM.TXT\r\n");
  EXPECT_GT(result.output.size(), 600u);
}

TEST(FullPathOf, JoinsWithOneBackslash) {
  EXPECT_EQ(erasescript::FullPathOf("C:\\", "NAME.EXT"), "C:\\NAME.EXT");
  EXPECT_EQ(erasescript::FullPathOf("D:\\work\\w", "GAMES\\README.TXT"), "D:\\work\\w\\GAMES\\README.TXT");
}

}  // namespace
