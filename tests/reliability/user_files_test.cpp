// Files of the user's that carry the names the system uses for its own:
// SUBDEL.BAT in the directory above the subdirectory, DRS.LST inside it.
// They are never overwritten, and never erased unless archived.
#include <gtest/gtest.h>

#include "tests/reliability/shrink_bench.h"
#include "tests/support/run_program.h"

namespace reliability {
namespace {

struct UserScriptCase {
  const char* what;
  std::string content;
};

TEST(UserFiles, OwnSubdelBatInTheParentIsNeverTouched) {
  const std::vector<UserScriptCase> cases = {
      {"a batch file of the user's", "@echo off\r\necho my own batch file\r\n"},
      {"erase lines without the header", "Erase C:\\SOMEWHERE\\FILE.TXT\r\n"},
      {"binary content", std::string("\0\x1a\xff\r\n", 5)},
  };
  for (const UserScriptCase& c : cases) {
    SCOPED_TRACE(c.what);
    NoteFault();
    ShrinkBench bench;
    bench.WriteSampleTree();
    bench.temp().WriteFile("W/SUBDEL.BAT", c.content);
    bench.Start();
    const RunResult run = bench.Shrink();
    EXPECT_EQ(run.status, kRefused) << run.output << run.errors;
    EXPECT_EQ(testsupport::ReadFile(bench.work() + "/SUBDEL.BAT"), c.content);
    const LossReport report = CheckNothingLost(bench.before(), bench.tree(), "(no archive)");
    EXPECT_TRUE(report.lost.empty()) << Lines(report.lost);
    bench.ExpectOutsideUntouched();
  }
}

TEST(UserFiles, OwnDrsLstInTheSubdirectoryComesBack) {
  NoteFault();
  ShrinkBench bench;
  bench.WriteSampleTree();
  bench.WriteFile("DRS.LST", "the user's own list\r\n");
  bench.WriteFile("SAVE/DRS.LST", "another one\r\n");
  bench.Start();
  EXPECT_EQ(bench.Shrink().status, kDone);
  bench.ExpectNothingLost();
  EXPECT_EQ(bench.Restore().status, kDone);
  bench.ExpectTreeRestored();
  bench.ExpectOutsideUntouched();
}

// After a shrink the user writes a file of the same name again: the restore
// keeps the user's new file (it says so through its status) and brings back
// the rest.
TEST(UserFiles, RestoreNeverOverwritesAFileWrittenSinceTheShrink) {
  NoteFault();
  ShrinkBench bench;
  bench.WriteSampleTree();
  bench.Start();
  ASSERT_EQ(bench.Shrink().status, kDone);
  bench.WriteFile("README.TXT", "written again by the user");
  bench.WriteFile("SAVE/SLOT1.SAV", "slot ONE");  // same size as the archived copy
  TreeRecord expected = bench.before();
  const TreeRecord now = RecordTree(bench.tree());
  expected["README.TXT"] = now.at("README.TXT");
  expected["SAVE/SLOT1.SAV"] = now.at("SAVE/SLOT1.SAV");
  const RunResult run = bench.Restore();
  EXPECT_EQ(run.status, kExtractionFailed) << run.output << run.errors;
  bench.ExpectTreeRestored(expected);
  bench.ExpectOutsideUntouched();
}

// The interactive viewer writes its listing to DRS.LST in the subdirectory:
// one of the user's there is left as it is.
TEST(UserFiles, OwnDrsLstIsNotOverwrittenByTheViewer) {
  NoteFault();
  ShrinkBench bench;
  bench.WriteSampleTree();
  bench.WriteFile("DRS.LST", "the user's own list\r\n");
  bench.Start();
  ASSERT_EQ(bench.Shrink().status, kDone);
  bench.WriteFile("DRS.LST", "a new list of the user's\r\n");
  RunOptions options = bench.BaseOptions();
  options.hangSeconds = 60;
  const RunResult run =
      RunBounded({RELIABILITY_PYTHON, RELIABILITY_SOURCE_DIR "/run_on_pty.py", "--step", "Ver. 1.0", "V", "--step",
                  "File Name:", bench.name() + "\r", "--step", "DRS.LST of yours", " ", "--step", "Ver. 1.0", "\x1b",
                  "--", testsupport::BinPath("trovex")},
                 options);
  EXPECT_FALSE(Crashed(run)) << run.status;
  EXPECT_EQ(testsupport::ReadFile(bench.tree() + "/DRS.LST"), "a new list of the user's\r\n");
  bench.ExpectOutsideUntouched();
}

}  // namespace
}  // namespace reliability
