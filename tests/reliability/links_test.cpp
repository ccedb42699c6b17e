// Links in the tree: to a directory outside, to a file outside, loops,
// dangling ones, hard links inside and to a file outside. Each shrinks whole
// (an unchanged name of a hard-linked file is never taken for one changed
// after the check), nothing outside is erased or written, and the tree comes
// back with its links as links.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/reliability/hostile_erase_kit.h"
#include "tests/reliability/shrink_bench.h"
#include "tests/support/run_program.h"

namespace reliability {
namespace {

struct LinkCase {
  const char* what;
  const char* path;      // inside the subdirectory
  std::string target;    // symbolic link target, or (hard) the host path to link to
  bool hard;
};

TEST(Links, NothingOutsideIsErasedAndTheTreeComesBack) {
  const std::vector<LinkCase> cases = {
      {"relative link to a directory outside", "LINKDIR", "../OUTDIR", false},
      {"absolute link to a directory outside", "SAVE/ABSDIR", "", false},  // target: W/OUTDIR,
      {"link to a file outside", "LINKFILE.TXT", "../OUTFILE.TXT", false},
      {"link to the tree's own parent", "DATA/UP", "../..", false},
      {"link to itself", "SELF", "SELF", false},
      {"link to the directory that holds it", "SAVE/HERE", ".", false},
      {"dangling link", "DANGLE.TXT", "NO/SUCH/FILE", false},
      {"hard link inside the tree", "SAVE/TWIN.SAV", "SAVE/SLOT1.SAV", true},
      {"hard link inside the tree, in another directory", "DATA/LEVELS/TWIN.MAP", "SAVE/SLOT2.SAV", true},
      {"hard link to a file outside", "HARDOUT.TXT", "OUTFILE.TXT", true},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.what);
    NoteFault();
    ShrinkBench bench;
    bench.WriteSampleTree();
    bench.temp().WriteFile("W/OUTDIR/F.TXT", "outside file in a directory");
    bench.temp().WriteFile("W/OUTDIR/SAVE/SLOT1.SAV", "outside, same name as inside");
    bench.temp().WriteFile("W/OUTFILE.TXT", "outside file");
    const std::string linkPath = bench.tree() + "/" + c.path;
    if (c.hard) {
      const std::string source = std::string(c.what).find("outside") != std::string::npos
                                     ? bench.work() + "/" + c.target
                                     : bench.tree() + "/" + c.target;
      ASSERT_EQ(link(source.c_str(), linkPath.c_str()), 0);
    } else {
      const std::string target = c.target.empty() ? bench.work() + "/OUTDIR" : c.target;
      ASSERT_EQ(symlink(target.c_str(), linkPath.c_str()), 0);
    }
    bench.Start();
    const RunResult run = bench.Shrink();
    EXPECT_EQ(run.status, kDone) << run.output << run.errors;
    bench.ExpectNothingLost();
    bench.ExpectShrunk();
    bench.ExpectOutsideUntouched();
    const RunResult back = bench.Restore();
    EXPECT_EQ(back.status, kDone) << back.output << back.errors;
    bench.ExpectTreeRestored();
    bench.ExpectOutsideUntouched();
  }
}

// One file of 1 MB under 20 names on a file system of 8 MB: erasing them
// frees 1 MB, but the restore writes each name back as a file of its own,
// 20 MB that can't fit. The shrink refuses for want of space before it
// erases anything.
TEST(Links, NamesOfOneFileThatCouldNotComeBackAreNotErased) {
  NoteFault();
  ShrinkBench bench;
  const SmallFileSystem disk(bench.tree(), "8m");
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (needs root and mount rights)";
  bench.WriteFile("BIG.DAT", std::string(1 << 20, 'z'));
  std::filesystem::create_directories(bench.tree() + "/MORE");
  for (int i = 1; i < 20; ++i) {
    const std::string name = (i % 2 ? "/MORE/NAME" : "/NAME") + std::to_string(i) + ".DAT";
    ASSERT_EQ(link((bench.tree() + "/BIG.DAT").c_str(), (bench.tree() + name).c_str()), 0);
  }
  bench.Start();
  const RunResult run = bench.Shrink();
  EXPECT_EQ(run.status, kNoSpace) << run.output << run.errors;
  EXPECT_NE(run.output.find("Insufficient Disk Space"), std::string::npos) << run.output;
  const LossReport kept = CheckNothingLost(bench.before(), bench.tree(), "(no archive)");
  EXPECT_TRUE(kept.lost.empty()) << "erased although the restore could not fit:\n" << Lines(kept.lost);
  EXPECT_FALSE(testsupport::PathExists(bench.work() + "/SUBDEL.BAT"));
  bench.ExpectOutsideUntouched();
}

// Entries that are neither files, directories nor links (a FIFO an archiver
// would block on, a socket) are left where they are; the run doesn't hang.
TEST(Links, FifosAndSocketsStayAndNothingHangs) {
  NoteFault();
  ShrinkBench bench;
  bench.WriteSampleTree();
  ASSERT_EQ(mkfifo((bench.tree() + "/PIPE").c_str(), 0644), 0);
  ASSERT_EQ(mkfifo((bench.tree() + "/SAVE/PIPE2").c_str(), 0644), 0);
  const int unixSocket = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = bench.tree() + "/SOCK";
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
  ASSERT_EQ(bind(unixSocket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(unixSocket);
  bench.Start();
  RunOptions options;
  options.hangSeconds = 60;
  const RunResult run = bench.Shrink(options);
  EXPECT_FALSE(run.hung);
  EXPECT_EQ(run.status, kDone) << run.output << run.errors;
  bench.ExpectNothingLost();
  EXPECT_EQ(bench.Restore(options).status, kDone);
  bench.ExpectTreeRestored();
  bench.ExpectOutsideUntouched();
}

// After a shrink a directory of the tree is replaced by a link to a
// directory outside (empty directories stay after a shrink, so anyone can do
// this): the restore writes nothing through the link.
TEST(Links, RestoreWritesNothingThroughALinkPutInTheTree) {
  for (const char* target : {"../SIBLING", "../OUTDIR"}) {
    SCOPED_TRACE(std::string("SAVE -> ") + target);
    NoteFault();
    ShrinkBench bench;
    bench.WriteSampleTree();
    bench.temp().WriteFile("W/OUTDIR/SLOT1.SAV", "outside, the name of a file inside");
    bench.Start();
    ASSERT_EQ(bench.Shrink().status, kDone);
    std::filesystem::remove_all(bench.tree() + "/SAVE");
    ASSERT_EQ(symlink(target, (bench.tree() + "/SAVE").c_str()), 0);
    const RunResult run = bench.Restore();
    EXPECT_NE(run.status, kDone) << "files of SAVE restored although SAVE is a link";
    bench.ExpectOutsideUntouched();
  }
}

// The subdirectory named on the command line is itself a link: to a
// directory outside W, to W itself, to its parent. Such a name is "not
// found" and nothing in the temporary tree changes.
TEST(Links, SubdirectoryThatIsALinkIsNotShrunk) {
  // (No link to "/" or a system directory: a fault there would reach beyond
  // the temporary tree.)
  for (const char* target : {"../OUTSIDE", ".", ".."}) {
    SCOPED_TRACE(std::string("GAMES -> ") + target);
    NoteFault();
    ShrinkBench bench("REAL");
    bench.WriteSampleTree();
    bench.temp().WriteFile("OUTSIDE/FILE.TXT", "outside W");
    ASSERT_EQ(symlink(target, (bench.work() + "/GAMES").c_str()), 0);
    OutsideGuard everything(bench.temp().path(), {});
    for (const char* flag : {"-Z", "-U"}) {
      RunOptions options = bench.BaseOptions();
      const RunResult run = RunBounded({testsupport::BinPath("trovexcl"), flag, "GAMES"}, options);
      EXPECT_EQ(run.status, kNotFound) << flag << "\n" << run.output << run.errors;
    }
    everything.ExpectUntouched();
  }
}

}  // namespace
}  // namespace reliability
