// W is shared with another user: open to all with the sticky bit, a group's
// with the set-group bit (and root's umask 002), or open to her through a
// default ACL. What she plants at SUBDEL.BAT makes root's shrink refuse
// before anything runs, and nothing is written through it; the script root
// makes there is his alone; her lock on W or the subdirectory holds nothing up.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "tests/reliability/hostile_erase_kit.h"
#include "tests/reliability/shrink_bench.h"
#include "tests/support/other_user.h"
#include "tests/support/run_program.h"

namespace reliability {
namespace {

using testsupport::OtherUser;

struct SharedW {
  const char* what;
  std::function<void(const ShrinkBench& bench, const OtherUser& her)> share;
  const char* runPrefix;  // shell commands before the run
};

const SharedW kSharedWs[] = {
    {"W of mode 1777", [](const ShrinkBench& bench, const OtherUser&) { chmod(bench.work().c_str(), 01777); }, ""},
    {"W of her group, mode 2775, umask 002",
     [](const ShrinkBench& bench, const OtherUser& her) {
       ASSERT_EQ(chown(bench.work().c_str(), 0, her.gid), 0);
       chmod(bench.work().c_str(), 02775);
     },
     "umask 002;"},
    {"W open to her by a default ACL",
     [](const ShrinkBench& bench, const OtherUser& her) {
       const std::string entry = "u:" + std::to_string(her.uid) + ":rwx";
       const RunResult set = RunBounded({"/usr/bin/setfacl", "-m", entry + ",d:" + entry, bench.work()});
       ASSERT_EQ(set.status, 0) << set.errors;
     },
     ""},
};

// Shares the bench's W with her as the case says; why it can't be, or empty.
std::string ShareW(const ShrinkBench& bench, const OtherUser& her, const SharedW& shared) {
  if (!her.skipReason.empty()) return her.skipReason;
  if (!OpenToUser(bench, her)) return "she can't reach " + bench.work() + " (a closed directory above it)";
  shared.share(bench, her);
  return "";
}

// What treewipe writes in an empty directory: the script's header and no line.
std::string EmptyScript() {
  const testsupport::TempTree empty;
  RunOptions inEmpty;
  inEmpty.directory = empty.path();
  return testsupport::RunProgram({testsupport::BinPath("treewipe")}, inEmpty).output;
}

struct Plant {
  const char* what;
  const char* shellLine;  // run by her in W; $1 is the start of a script's header
  const char* message;
};

const Plant kPlants[] = {
    {"an empty file", ": > SUBDEL.BAT", "SUBDEL.BAT here is another user's"},
    {"the start of a script's header, mode 0600", "printf '%s' \"$1\" > SUBDEL.BAT && chmod 600 SUBDEL.BAT",
     "SUBDEL.BAT here is another user's"},
    {"a link to root's file beside W", "ln -s ../ROOTS.TXT SUBDEL.BAT", "SUBDEL.BAT here is no regular file"},
    {"a link to a name not there yet", "ln -s ../MADE.BAT SUBDEL.BAT", "SUBDEL.BAT here is no regular file"},
};

TEST(SharedDirectory, WhatSheLeavesAtTheScriptsNameIsRefusedAndNeverWrittenThrough) {
  const OtherUser her = testsupport::EnsureOtherUser();
  const std::string header = EmptyScript();
  ASSERT_GT(header.size(), 8u);
  for (const SharedW& shared : kSharedWs) {
    for (const Plant& plant : kPlants) {
      SCOPED_TRACE(std::string(shared.what) + ", " + plant.what);
      NoteFault();
      ShrinkBench bench;
      bench.WriteSampleTree();
      bench.temp().WriteFile("ROOTS.TXT", "root's own file");
      if (const std::string why = ShareW(bench, her, shared); !why.empty()) GTEST_SKIP() << why;
      ASSERT_EQ(RunAsUser(her, "cd \"$2\" && " + std::string(plant.shellLine), {header.substr(0, 8), bench.work()}),
                0);
      bench.Start();
      RunOptions options;
      options.shellPrefix = shared.runPrefix;
      const RunResult run = bench.Shrink(options);
      EXPECT_EQ(run.status, kRefused) << run.output << run.errors;
      EXPECT_NE(run.output.find(plant.message), std::string::npos) << run.output;
      EXPECT_EQ(OwnerOf(bench.work() + "/SUBDEL.BAT"), static_cast<long>(her.uid));
      EXPECT_FALSE(testsupport::PathExists(bench.temp() / "MADE.BAT")) << "written through her link";
      EXPECT_EQ(DescribeChanges(bench.before(), RecordTree(bench.tree())), std::vector<std::string>{});
      bench.ExpectOutsideUntouched();
    }
  }
}

// Looked at as the erase starts: the script is root's, mode 0600, with no
// ACL entry of the default one W hands down, and she can neither read it
// nor write it.
TEST(SharedDirectory, TheScriptRootMakesThereIsHisAlone) {
  const OtherUser her = testsupport::EnsureOtherUser();
  for (const SharedW& shared : kSharedWs) {
    SCOPED_TRACE(shared.what);
    NoteFault();
    ShrinkBench bench;
    bench.WriteSampleTree();
    if (const std::string why = ShareW(bench, her, shared); !why.empty()) GTEST_SKIP() << why;
    bench.Start();
    const std::string script = bench.work() + "/SUBDEL.BAT";
    int mode = -1;
    long owner = -1;
    std::vector<std::string> acl;
    int herRead = -1, herWrite = -1;
    RunResult run;
    {
      const EraseStart stop(bench, [&] {
        mode = ModeOf(script);
        owner = OwnerOf(script);
        acl = ExtraAclEntries(script);
        herRead = RunAsUser(her, "cat \"$1\" > /dev/null 2>&1", {script});
        herWrite = RunAsUser(her, "printf x >> \"$1\" 2>/dev/null", {script});
      });
      RunOptions options;
      options.shellPrefix = shared.runPrefix;
      run = bench.Shrink(options);
      ASSERT_TRUE(stop.reached()) << "the erase never ran\n" << run.output << run.errors;
    }
    EXPECT_EQ(mode, 0600);
    EXPECT_EQ(owner, 0);
    EXPECT_EQ(acl, std::vector<std::string>{});
    EXPECT_NE(herRead, 0) << "she could read the script";
    EXPECT_NE(herWrite, 0) << "she could write the script";
    EXPECT_EQ(run.status, kDone) << run.output << run.errors;
    bench.ExpectNothingLost();
    bench.ExpectShrunk();
    bench.ExpectOutsideUntouched();
  }
}

// She takes flock on W or on the subdirectory, which anyone who may read
// them can: root's shrink goes on as if she had not, and so does the restore.
TEST(SharedDirectory, HerLockOnWOrTheSubdirectoryHoldsNothingUp) {
  const OtherUser her = testsupport::EnsureOtherUser();
  for (const char* locked : {"W", "W/GAMES"}) {
    SCOPED_TRACE(std::string("her lock on ") + locked);
    NoteFault();
    ShrinkBench bench;
    bench.WriteSampleTree();
    if (const std::string why = ShareW(bench, her, kSharedWs[0]); !why.empty()) GTEST_SKIP() << why;
    const testsupport::TempTree marks;
    chmod(marks.path().c_str(), 01777);
    const std::string taken = marks / "taken";
    const Background lock(
        AsUser(her, {"/usr/bin/flock", bench.temp() / locked, "/bin/sh", "-c", ": > \"$0\"; exec sleep 1000", taken}));
    ASSERT_TRUE(AppearsSoon(taken)) << "her lock was never taken";
    bench.Start();
    RunOptions bounded;
    bounded.hangSeconds = 30;
    const RunResult run = bench.Shrink(bounded);
    EXPECT_FALSE(run.hung) << "held up by her lock";
    EXPECT_EQ(run.status, kDone) << run.output << run.errors;
    bench.ExpectShrunk();
    const RunResult back = bench.Restore(bounded);
    EXPECT_EQ(back.status, kDone) << back.output << back.errors;
    bench.ExpectTreeRestored();
    bench.ExpectOutsideUntouched();
  }
}

}  // namespace
}  // namespace reliability
