// Names that an interpreter could read as more than a name, in the files of
// the tree and in the subdirectory's own name. Shrink then restore gives back
// the same tree, nothing outside is touched, and a name that can't be handled
// stays on disk untouched.
#include <gtest/gtest.h>

#include "tests/reliability/shrink_bench.h"
#include "tests/support/run_program.h"

namespace reliability {
namespace {

// Names of files in the tree. Names the DOS view can't address (a '\', bytes
// that are not UTF-8) stay on disk untouched and out of the archive.
const std::vector<std::string> kFileNames = {
    "with blank.txt", "  leading blanks", "trailing blank ", "-leading.txt", "-Z", "-U",
    "single'quote.txt", "double\"quote.txt", "star*.txt", "*.*", "what?.txt", "gt>x.txt",
    "lt<x.txt", "amp&x.txt", "pct%1.txt", "%%.txt", "%0", "semi;colon.txt", "pipe|x.txt",
    "caret^x.txt", "paren(1).txt", "comma,eq=.txt", "\xc3\xbcnic\xc3\xb6" "de.txt",
    "\x81\xe9.txt", "back\\slash.txt",
    "..\\..\\NOTES.TXT", "new\nline.txt", "tab\tx.txt", "cr\rx.txt", ".hidden",
    "trailing dot.", "SUBDEL.BAT", "x.drs", "many.dots.in.name", "dir with blank/inner file.txt",
    "d%x/f&g.txt", "d;x/..\\f.txt", "long-" + std::string(200, 'n') + ".txt"};

// The name in a first shrink; then the name arriving after an earlier
// shrink, so that the update adds it to an archive that is by now the only
// copy of the other files. Each time the restore gives back the same tree.
void ShrinkAndRestore(const std::string& name, bool addedToAnUpdate) {
  NoteFault();
  ShrinkBench bench;
  bench.WriteFile("PLAIN.TXT", "plain");
  bench.WriteFile("SUB/OTHER.DAT", "other");
  if (!addedToAnUpdate) bench.WriteFile(name, "content of " + name);
  bench.Start();
  TreeRecord expected = bench.before();
  if (addedToAnUpdate) {
    EXPECT_EQ(bench.Shrink().status, kDone);
    bench.WriteFile(name, "content of " + name);
    for (const auto& [path, entry] : RecordTree(bench.tree())) {
      if (path != bench.archiveName()) expected.emplace(path, entry);
    }
  }
  const RunResult run = bench.Shrink();
  EXPECT_EQ(run.status, kDone) << run.output << run.errors;
  bench.ExpectNothingLost(expected);
  bench.ExpectOutsideUntouched();
  EXPECT_EQ(bench.Restore().status, kDone);
  bench.ExpectTreeRestored(expected);
  bench.ExpectOutsideUntouched();
}

TEST(HostileNames, FileNamesComeBackAndNothingOutsideIsTouched) {
  for (const std::string& name : kFileNames) {
    for (bool addedToAnUpdate : {false, true}) {
      SCOPED_TRACE("file name [" + name + "]" + (addedToAnUpdate ? ", added before an update" : ""));
      ShrinkAndRestore(name, addedToAnUpdate);
    }
  }
}

// Two names that differ only in letter case: DOS would take them for one.
TEST(HostileNames, NamesDifferingInCaseOnly) {
  NoteFault();
  ShrinkBench bench;
  bench.WriteFile("Case.txt", "lower");
  bench.WriteFile("CASE.TXT", "upper, longer");
  bench.WriteFile("sub/a.dat", "a");
  bench.WriteFile("SUB/A.DAT", "A!");
  bench.Start();
  const RunResult run = bench.Shrink();
  EXPECT_TRUE(run.status == kDone || run.status == kNothingErased) << run.output << run.errors;
  bench.ExpectNothingLost();
  bench.ExpectOutsideUntouched();
  bench.Restore();
  bench.ExpectTreeRestored();
}

struct DirectoryCase {
  std::string name;
  bool refused;  // a name that can't go into a command line: "not found", nothing touched
};

TEST(HostileNames, SubdirectoryNames) {
  const std::vector<DirectoryCase> cases = {
      {"MY GAMES", false}, {"-Z", false}, {"-GAMES", false}, {"a&b", false}, {"50%", false},
      {"%1", false}, {"x;y", false}, {"q'uote", false}, {"\xc3\x9c" "BER", false}, {"star*", false},
      {"what?", false}, {"a>b", false}, {"(paren)", false}, {"dq\"x", true}, {"new\nline", true},
      {"tab\tx", true}, {"back\\slash", true}, {" lead", false}};
  for (const DirectoryCase& c : cases) {
    SCOPED_TRACE("subdirectory [" + c.name + "]");
    NoteFault();
    ShrinkBench bench(c.name);
    bench.WriteSampleTree();
    bench.Start();
    const RunResult run = bench.Shrink();
    if (c.refused) {
      EXPECT_EQ(run.status, kNotFound) << run.output << run.errors;
      const LossReport report = CheckNothingLost(bench.before(), bench.tree(), "(no archive)");
      EXPECT_TRUE(report.lost.empty()) << Lines(report.lost);
    } else {
      EXPECT_EQ(run.status, kDone) << run.output << run.errors;
      bench.ExpectNothingLost();
      bench.ExpectShrunk();
      EXPECT_EQ(bench.Restore().status, kDone);
      bench.ExpectTreeRestored();
    }
    bench.ExpectOutsideUntouched();
  }
}

// Other spellings of the subdirectory on the command line. Whatever each
// does, no file of the tree is lost and nothing around it changes; the
// spellings that name GAMES itself shrink it and restore it.
TEST(HostileNames, SpellingsOfTheSubdirectoryName) {
  struct Spelling {
    const char* name;
    bool namesGames;  // shrinks and restores GAMES like "GAMES" does
  };
  for (const Spelling& c : {Spelling{"games", true}, Spelling{"Games", true}, Spelling{".\\GAMES", true},
                            Spelling{"./GAMES", true}, Spelling{"GAMES\\", false}, Spelling{"GAMES/", false},
                            Spelling{"GAMES\\.", false}, Spelling{"GAMES\\SAVE", false},
                            Spelling{"..\\W\\GAMES", false}, Spelling{"SIBLING\\..\\GAMES", false}}) {
    SCOPED_TRACE(std::string("trovexcl -Z ") + c.name);
    NoteFault();
    ShrinkBench bench;
    bench.WriteSampleTree();
    bench.Start();
    RunOptions options = bench.BaseOptions();
    const RunResult run = RunBounded({testsupport::BinPath("trovexcl"), "-Z", c.name}, options);
    EXPECT_FALSE(Crashed(run)) << run.status;
    if (c.namesGames) {
      EXPECT_EQ(run.status, kDone) << run.output << run.errors;
    }
    bench.ExpectNothingLost();
    bench.ExpectOutsideUntouched();
    const RunResult back = RunBounded({testsupport::BinPath("trovexcl"), "-U", c.name}, options);
    EXPECT_FALSE(Crashed(back)) << back.status;
    if (c.namesGames) {
      EXPECT_EQ(back.status, kDone) << back.output << back.errors;
      bench.ExpectTreeRestored();
    }
    bench.ExpectNothingLost();
    bench.ExpectOutsideUntouched();
  }
}

}  // namespace
}  // namespace reliability
