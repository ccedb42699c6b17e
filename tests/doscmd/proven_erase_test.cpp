// The shrink's erase by proof, on every host: SUBDEL with the script, its
// proof and the subdirectory handed over erases exactly the files proven,
// and keeps, naming it, each file that is not the one proven by the time of
// the erase, however it came to differ; a script or hand-over that is not
// the checked one erases nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "tests/doscmd/doscmd_run.h"
#include "tests/doscmd/proven_tree.h"

namespace {

namespace fs = std::filesystem;

using doscmdtest::ProvenTree;
using doscmdtest::RunDoscmd;
using testsupport::PathExists;
using testsupport::ReadFile;
using testsupport::RunResult;
using testsupport::TempTree;

// The tree of every case: three files in G, one a directory down, and one
// no erase line names.
void MakeTree(const TempTree& tree) {
  tree.WriteFile("G/A.TXT", "the first file");
  tree.WriteFile("G/SUB/B.TXT", "the second file");
  tree.WriteFile("G/C.TXT", "the third file");
  tree.WriteFile("G/KEEP.TXT", "named by no line");
}

const std::vector<std::string> kErased = {"A.TXT", "SUB/B.TXT", "C.TXT"};

// Puts a new file, of the same bytes, under a file's name: made first and
// renamed over it, so it is another file, whatever numbers the file
// system hands out again.
void SwapFile(const TempTree& tree, const std::string& relative) {
  const std::string content = ReadFile(tree / relative);
  tree.WriteFile(relative + ".NEW", content);
  fs::rename(tree / (relative + ".NEW"), tree / relative);
}

// Overwrites the first byte in place: same size, same identity.
void ChangeFirstByte(const std::string& path) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(0);
  file.put('T');
}

TEST(ProvenErase, ErasesExactlyTheProvenFiles) {
  TempTree tree;
  MakeTree(tree);
  const ProvenTree proven(tree, "G", kErased);
  for (const char* word : {"SUBDEL", "subdel.bat"}) {
    SCOPED_TRACE(word);
    const RunResult result = proven.RunErase(word);
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.errors, "");
  }
  EXPECT_FALSE(PathExists(tree / "G/A.TXT"));
  EXPECT_FALSE(PathExists(tree / "G/SUB/B.TXT"));
  EXPECT_FALSE(PathExists(tree / "G/C.TXT"));
  EXPECT_EQ(ReadFile(tree / "G/KEEP.TXT"), "named by no line");
  EXPECT_TRUE(fs::is_directory(tree / "G/SUB"));
}

// A file with two names: both are looked at first, then both erased while
// the file is held; a name that leads elsewhere by then is kept.
TEST(ProvenErase, ErasesTheNamesOfAFileWithSeveralTogether) {
  for (const bool swapped : {false, true}) {
    SCOPED_TRACE(swapped ? "one name swapped" : "both names the file's");
    TempTree tree;
    MakeTree(tree);
    fs::create_hard_link(tree / "G/A.TXT", tree / "G/SUB/A2.TXT");
    const ProvenTree proven(tree, "G", {"A.TXT", "SUB/A2.TXT", "C.TXT"});
    if (swapped) SwapFile(tree, "G/SUB/A2.TXT");
    const RunResult result = proven.RunErase();
    // Once a name is swapped, the file lost a name and has a new change
    // time: its other name stays too.
    EXPECT_EQ(result.errors, swapped ? "Kept, changed after the check: " + proven.DosName("A.TXT") +
                                           "\r\nKept, not the file checked: " + proven.DosName("SUB/A2.TXT") + "\r\n"
                                     : "");
    EXPECT_EQ(result.status, swapped ? 1 : 0);
    EXPECT_FALSE(PathExists(tree / "G/C.TXT"));
    EXPECT_EQ(PathExists(tree / "G/SUB/A2.TXT"), swapped);
    EXPECT_EQ(PathExists(tree / "G/A.TXT"), swapped);
  }
}

// Each change after the check keeps the file it touches, and names it, and
// the erase goes on with the others.
TEST(ProvenErase, KeepsEachFileThatIsNotTheOneProven) {
  const struct {
    const char* what;
    std::function<void(const TempTree&)> change;
    const char* kept;     // below G
    const char* message;  // before the file's DOS name
  } cases[] = {
      {"another file under the name", [](const TempTree& tree) { SwapFile(tree, "G/A.TXT"); }, "A.TXT",
       "Kept, not the file checked: "},
      {"a byte changed in place", [](const TempTree& tree) { ChangeFirstByte(tree / "G/A.TXT"); }, "A.TXT",
       "Kept, changed after the check: "},
      {"a longer file", [](const TempTree& tree) { tree.WriteFile("G/C.TXT", "the third file, longer"); }, "C.TXT",
       "Kept, changed after the check: "},
      {"another directory on the way",
       [](const TempTree& tree) {
         fs::rename(tree / "G/SUB", tree / "G/OLD");
         tree.WriteFile("G/SUB/B.TXT", "the second file");
       },
       "SUB/B.TXT", "Kept, not the file checked: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree tree;
    MakeTree(tree);
    const ProvenTree proven(tree, "G", kErased);
    c.change(tree);
    const std::string kept = tree / ("G/" + std::string(c.kept));
    const std::string keptContent = ReadFile(kept);
    const RunResult result = proven.RunErase();
    EXPECT_NE(result.status, 0);
    EXPECT_EQ(result.errors, c.message + proven.DosName(c.kept) + "\r\n");
    EXPECT_EQ(ReadFile(kept), keptContent);
    for (const std::string& other : kErased) {
      if (other != c.kept) {
        EXPECT_FALSE(PathExists(tree / ("G/" + other))) << other;
      }
    }
  }
}

// Lines the proof holds nothing for: a name outside the subdirectory is
// reported and kept, a name that had nothing at the check is left alone.
TEST(ProvenErase, LinesWithoutAProvenFileEraseNothing) {
  TempTree tree;
  MakeTree(tree);
  tree.WriteFile("OUT.TXT", "beside the subdirectory");
  const ProvenTree proven(tree, "G", {"A.TXT", "../OUT.TXT", "C.TXT"}, {2});
  const RunResult result = proven.RunErase();
  EXPECT_NE(result.status, 0);
  EXPECT_EQ(result.errors, "Kept, not the file checked: " + proven.DosName("../OUT.TXT") + "\r\n");
  EXPECT_FALSE(PathExists(tree / "G/A.TXT"));
  EXPECT_TRUE(PathExists(tree / "OUT.TXT"));
  EXPECT_TRUE(PathExists(tree / "G/C.TXT"));
}

// A file someone has open for writing is kept: the erase can't hold it.
TEST(ProvenErase, KeepsAFileOpenForWriting) {
  TempTree tree;
  MakeTree(tree);
  const ProvenTree proven(tree, "G", kErased);
  std::ofstream writer(tree / "G/C.TXT", std::ios::app | std::ios::binary);
  ASSERT_TRUE(writer.is_open());
  const RunResult result = proven.RunErase();
  EXPECT_NE(result.status, 0);
  EXPECT_EQ(result.errors, "Kept, open for writing: " + proven.DosName("C.TXT") + "\r\n");
  writer.close();
  EXPECT_EQ(ReadFile(tree / "G/C.TXT"), "the third file");
  EXPECT_FALSE(PathExists(tree / "G/A.TXT"));
}

// A read-only file is kept, as DOS's ERASE keeps it, even though the proof
// holds it as it is.
TEST(ProvenErase, KeepsAReadOnlyFile) {
  TempTree tree;
  MakeTree(tree);
  fs::permissions(tree / "G/A.TXT", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const ProvenTree proven(tree, "G", kErased);
  const RunResult result = proven.RunErase();
  EXPECT_NE(result.status, 0);
  EXPECT_EQ(result.errors, "Access denied - " + proven.DosName("A.TXT") + "\r\n");
  EXPECT_TRUE(PathExists(tree / "G/A.TXT"));
  EXPECT_FALSE(PathExists(tree / "G/C.TXT"));
  fs::permissions(tree / "G/A.TXT", fs::perms::owner_write, fs::perm_options::add);
}

// What is not the checked script, proof and subdirectory runs nothing; with
// no script handed over, SUBDEL is a command like any other, never the
// SUBDEL.BAT of the current directory.
TEST(ProvenErase, NothingErasedWithoutTheCheckedScript) {
  const struct {
    const char* what;
    std::function<RunResult(const TempTree&, const ProvenTree&)> run;
    const char* errors;
  } cases[] = {
      {"the script changed after the check",
       [](const TempTree&, const ProvenTree& proven) {
         ChangeFirstByte(proven.scriptPath());
         return proven.RunErase();
       },
       "The erase script is not the one checked: nothing erased\r\n"},
      {"no descriptors behind the numbers",
       [](const TempTree& tree, const ProvenTree&) {
         return RunDoscmd("SUBDEL", tree.path(), doscmdtest::WithEnv("TROVEX_ERASE", "1000:1001:1002"));
       },
       "Bad command or file name\r\n"},
      {"numbers that are no descriptors",
       [](const TempTree& tree, const ProvenTree&) {
         return RunDoscmd("SUBDEL", tree.path(), doscmdtest::WithEnv("TROVEX_ERASE", "x:-1"));
       },
       "Bad command or file name\r\n"},
      {"another directory under the subdirectory's name",
       [](const TempTree& tree, const ProvenTree& proven) {
         fs::rename(tree / "G", tree / "MOVED");
         fs::create_directory(tree / "G");
         return proven.RunErase();
       },
       "The subdirectory was moved: nothing erased\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree tree;
    MakeTree(tree);
    const ProvenTree proven(tree, "G", kErased);
    const RunResult result = c.run(tree, proven);
    EXPECT_NE(result.status, 0);
    EXPECT_EQ(result.errors, c.errors);
    const std::string moved = PathExists(tree / "MOVED") ? "MOVED/" : "G/";
    for (const std::string& file : kErased) EXPECT_TRUE(PathExists(tree / (moved + file))) << file;
  }
}

}  // namespace
