// A file or directory of the tree can't be read by the user running the
// shrink (an unprivileged user: root reads through any mode). Nothing that
// isn't safely archived is erased.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/reliability/shrink_bench.h"
#include "tests/support/run_program.h"

namespace reliability {
namespace {

constexpr uid_t kNobody = 65534;

struct UnreadableCase {
  const char* what;
  const char* path;  // made mode 000 inside the subdirectory
  bool nothingErased;
};

// Hands the whole temporary tree to the unprivileged user.
void GiveToNobody(const std::string& root) {
  lchown(root.c_str(), kNobody, kNobody);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    lchown(entry.path().c_str(), kNobody, kNobody);
}

TEST(Unreadable, NothingUnarchivedIsErased) {
  if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0)
    GTEST_SKIP() << "needs root and setpriv to run the shrink as an unprivileged user";
  for (const UnreadableCase& c : {UnreadableCase{"unreadable file", "SAVE/SLOT1.SAV", true},
                                  UnreadableCase{"unreadable directory", "SAVE/OLD", false}}) {
    SCOPED_TRACE(c.what);
    NoteFault();
    ShrinkBench bench;
    bench.WriteSampleTree();
    GiveToNobody(bench.temp().path());
    chmod(bench.temp().path().c_str(), 0755);
    chmod((bench.tree() + "/" + c.path).c_str(), 0);
    bench.Start();
    bench.Launcher({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
    const SpawnResult run = bench.Shrink();
    EXPECT_EQ(run.signal, 0) << run.errors;
    if (c.nothingErased) {
      EXPECT_NE(run.status, kDone) << run.output;
      const LossReport report = CheckNothingLost(bench.before(), bench.tree(), "(no archive)");
      EXPECT_TRUE(report.lost.empty()) << "erased although a file could not be archived:\n" << Lines(report.lost);
    }
    bench.ExpectNothingLost();
    bench.ExpectOutsideUntouched();
    EXPECT_FALSE(testsupport::PathExists(bench.work() + "/SUBDEL.BAT"));
  }
}

}  // namespace
}  // namespace reliability
