// A file or directory of the tree can't be read by the user running the
// shrink, or a directory the shrink writes in can't be written (an
// unprivileged user: root reads and writes through any mode). Nothing that
// isn't safely archived is erased, and the cause is told, never taken for a
// lack of disk space.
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
  const char* path;  // below W, given the mode
  mode_t mode;
  int status;        // -1: any (what can be proven is erased)
  const char* text;  // a part of standard error; may be empty
};

// Hands the whole temporary tree to the unprivileged user.
void GiveToNobody(const std::string& root) {
  ASSERT_EQ(lchown(root.c_str(), kNobody, kNobody), 0);
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    ASSERT_EQ(lchown(entry.path().c_str(), kNobody, kNobody), 0) << entry.path();
  }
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

TEST(Unreadable, NothingUnarchivedIsErasedAndTheCauseIsTold) {
  if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0)
    GTEST_SKIP() << "needs root and setpriv to run the shrink as an unprivileged user";
  const ReachablePrograms programs;
  const UnreadableCase cases[] = {
      {"unreadable file", "GAMES/SAVE/SLOT1.SAV", 0, kNothingErased,
       "PKZIP failed, Nothing Erased: it ended with status 4; a file could not be read"},
      {"unreadable directory", "GAMES/SAVE/OLD", 0, -1, ""},
      {"W not writable", "", 0555, kCantWrite, "GAMES: SUBDEL.BAT here can't be written: Permission denied"},
      {"subdirectory not writable", "GAMES", 0555, kCantWrite,
       "GAMES: The .DRS File can't be written: the subdirectory: Permission denied"},
  };
  for (const UnreadableCase& c : cases) {
    SCOPED_TRACE(c.what);
    ShrinkBench bench;
    bench.WriteSampleTree();
    GiveToNobody(bench.temp().path());
    chmod(bench.temp().path().c_str(), 0755);
    if (!NobodyReaches(programs, bench.work()))
      GTEST_SKIP() << "the unprivileged user can't reach the temporary directory " << bench.temp().path();
    NoteFault();
    chmod((bench.work() + "/" + c.path).c_str(), c.mode);
    bench.Start();
    bench.Launcher(programs.Launcher());
    bench.PathFirst(fs::path(programs.trovexcl()).parent_path().string());
    const RunResult run = bench.Shrink();
    EXPECT_EQ(run.signal, 0) << run.errors;
    if (c.status >= 0) {
      EXPECT_EQ(run.status, c.status) << run.output << run.errors;
      EXPECT_NE(run.errors.find(c.text), std::string::npos) << run.errors;
      const LossReport report = CheckNothingLost(bench.before(), bench.tree(), "(no archive)");
      EXPECT_TRUE(report.lost.empty()) << "erased although it failed:\n" << Lines(report.lost);
    }
    bench.ExpectNothingLost();
    bench.ExpectOutsideUntouched();
    EXPECT_FALSE(testsupport::PathExists(bench.work() + "/SUBDEL.BAT"));
    chmod((bench.work() + "/" + c.path).c_str(), 0755);  // so that the tree can be removed
  }
}

}  // namespace
}  // namespace reliability
