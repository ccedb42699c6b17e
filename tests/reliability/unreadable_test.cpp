// A file or directory of the tree can't be read by the user running the
// shrink (an unprivileged user: root reads through any mode). Nothing that
// isn't safely archived is erased.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/reliability/shrink_bench.h"
#include "tests/support/run_program.h"

namespace reliability {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
const std::vector<std::string> kAsNobody{"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                         "--"};
// The programs a shrink runs; the tool check wants the viewer too.
constexpr const char* kPrograms[] = {"trovexcl", "doscmd", "treewipe", "pkzip", "pkunzip", "list"};

struct UnreadableCase {
  const char* what;
  const char* path;  // made mode 000 inside the subdirectory
  bool nothingErased;
};

// Hands the whole temporary tree to the unprivileged user.
void GiveToNobody(const std::string& root) {
  lchown(root.c_str(), kNobody, kNobody);
  for (const auto& entry : fs::recursive_directory_iterator(root))
    lchown(entry.path().c_str(), kNobody, kNobody);
}

// The build may lie where the unprivileged user can't go (a clone in a
// directory of mode 0700): the programs are copied into a scratch directory
// of their own, and trovexcl runs from there, so it finds its tools beside it.
class ReachablePrograms {
 public:
  ReachablePrograms() {
    chmod(scratch_.path().c_str(), 0755);
    for (const char* program : kPrograms) fs::copy_file(testsupport::BinPath(program), scratch_ / program);
  }
  std::string trovexcl() const { return scratch_ / "trovexcl"; }
  // The launcher: the unprivileged user, then a shell that runs the copy in
  // place of the build's trovexcl it is handed (its "$1").
  std::vector<std::string> Launcher() const {
    std::vector<std::string> words = kAsNobody;
    words.insert(words.end(), {"/bin/sh", "-c", "shift; exec '" + trovexcl() + "' \"$@\"", "sh"});
    return words;
  }

 private:
  testsupport::TempTree scratch_;
};

// Whether the unprivileged user can run the copy and enter W (a TMPDIR of
// mode 0700 would keep it out).
bool NobodyReaches(const ReachablePrograms& programs, const std::string& work) {
  std::vector<std::string> argv = kAsNobody;
  argv.insert(argv.end(), {"/bin/sh", "-c", "test -x \"$1\" && cd \"$2\"", "sh", programs.trovexcl(), work});
  return testsupport::RunProgram(argv).status == 0;
}

TEST(Unreadable, NothingUnarchivedIsErased) {
  if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0)
    GTEST_SKIP() << "needs root and setpriv to run the shrink as an unprivileged user";
  const ReachablePrograms programs;
  for (const UnreadableCase& c : {UnreadableCase{"unreadable file", "SAVE/SLOT1.SAV", true},
                                  UnreadableCase{"unreadable directory", "SAVE/OLD", false}}) {
    SCOPED_TRACE(c.what);
    ShrinkBench bench;
    bench.WriteSampleTree();
    GiveToNobody(bench.temp().path());
    chmod(bench.temp().path().c_str(), 0755);
    if (!NobodyReaches(programs, bench.work()))
      GTEST_SKIP() << "the unprivileged user can't reach the temporary directory " << bench.temp().path();
    NoteFault();
    chmod((bench.tree() + "/" + c.path).c_str(), 0);
    bench.Start();
    bench.Launcher(programs.Launcher());
    bench.PathFirst(fs::path(programs.trovexcl()).parent_path().string());
    const RunResult run = bench.Shrink();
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
