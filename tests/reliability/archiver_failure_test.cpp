// The archiver can't write its archive: a file-size limit on the run, and a
// real full file system. Whatever fails, it is "Insufficient Disk Space",
// nothing is erased, the old archive stays as it was, and a restore that
// runs out of room leaves no partial file under a real name.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/reliability/hostile_erase_kit.h"
#include "tests/reliability/shrink_bench.h"
#include "tests/support/access_lists.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"

namespace reliability {
namespace {

// Every file of the recorded tree is still on disk as it was: nothing erased.
void ExpectAllFilesKept(const ShrinkBench& bench) {
  const LossReport report = CheckNothingLost(bench.before(), bench.tree(), "(no archive)");
  EXPECT_TRUE(report.lost.empty()) << "erased or changed although the archiver failed:\n" << Lines(report.lost);
  EXPECT_FALSE(testsupport::PathExists(bench.work() + "/SUBDEL.BAT"));
}

struct LimitCase {
  const char* what;
  int blocks;  // ulimit -f, in the shell's blocks of 512 bytes
};

TEST(ArchiverFailure, FileSizeLimitOnNewArchiveErasesNothing) {
  for (const LimitCase& c : {LimitCase{"archive cut at once", 1}, LimitCase{"archive cut midway", 200},
                             LimitCase{"archive cut near its end", 900}}) {
    SCOPED_TRACE(c.what);
    NoteFault();
    ShrinkBench bench;
    bench.WriteSampleTree();
    bench.WriteFile("NOISE.BIN", NoiseBytes(500000, 1));
    bench.Start();
    RunOptions options;
    options.shellPrefix = "ulimit -f " + std::to_string(c.blocks) + ";";
    const RunResult run = bench.Shrink(options);
    EXPECT_EQ(run.status, kNoSpace) << run.output << run.errors;
    EXPECT_EQ(run.signal, 0) << "trovexcl died of a signal";
    ExpectAllFilesKept(bench);
    bench.ExpectOutsideUntouched();
    // Without the limit the same command completes, and the tree comes back.
    EXPECT_EQ(bench.Shrink().status, kDone);
    bench.ExpectNothingLost();
    bench.ExpectShrunk();
    EXPECT_EQ(bench.Restore().status, kDone);
    bench.ExpectTreeRestored();
  }
}

// The old archive put back is as it was, and takes no access list from a
// default list on the subdirectory (the copy kept meanwhile was made there).
TEST(ArchiverFailure, FileSizeLimitOnUpdateKeepsOldArchiveAndFiles) {
  NoteFault();
  ShrinkBench bench;
  bench.WriteSampleTree();
  bench.WriteFile("NOISE.BIN", NoiseBytes(200000, 2));
  bench.Start();
  ASSERT_EQ(bench.Shrink().status, kDone);
  ASSERT_EQ(bench.Restore().status, kDone);
  const std::string refused = testsupport::SetAccessList({"-d", "-m", "u:4321:rwx", bench.tree()});
  if (!refused.empty()) std::printf("no default access list on this file system, left out: %s\n", refused.c_str());
  const TreeRecord oldArchive = ExtractForCheck(bench.archive()).files;
  bench.WriteFile("NEW/MORE.BIN", NoiseBytes(300000, 3));
  const TreeRecord expected = RecordTree(bench.tree());
  RunOptions options;
  options.shellPrefix = "ulimit -f 700;";  // the old archive fits, the new one does not
  const RunResult run = bench.Shrink(options);
  EXPECT_EQ(run.status, kNoSpace) << run.output << run.errors;
  EXPECT_EQ(run.signal, 0);
  const LossReport report = CheckNothingLost(expected, bench.tree(), "(no archive)", {bench.archiveName()});
  EXPECT_TRUE(report.lost.empty()) << Lines(report.lost);
  const ArchiveView archive = ExtractForCheck(bench.archive());
  EXPECT_TRUE(archive.extracted) << archive.messages;
  EXPECT_EQ(DescribeChanges(oldArchive, archive.files), std::vector<std::string>{}) << "the old archive changed";
  const std::string list = testsupport::AccessListOf(bench.archive());
  EXPECT_EQ(list.find("4321"), std::string::npos) << list;
  bench.ExpectOutsideUntouched();
}

TEST(ArchiverFailure, FullFileSystemOnNewArchiveUpdateAndRestore) {
  ShrinkBench bench;
  SmallFileSystem disk(bench.tree(), "512k");
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (needs root and mount rights)";

  // New archive: the files take 300 KB of 512 KB, the archive can't fit.
  NoteFault();
  bench.WriteFile("BIG.BIN", NoiseBytes(300000, 4));
  bench.WriteFile("SMALL.TXT", "small");
  bench.Start();
  const RunResult full = bench.Shrink();
  EXPECT_EQ(full.status, kNoSpace) << full.output << full.errors;
  ExpectAllFilesKept(bench);
  bench.ExpectOutsideUntouched();

  // Update: a 100 KB tree shrinks and comes back, then 150 KB more arrive;
  // the space check passes but the new archive can't be written.
  NoteFault();
  std::filesystem::remove(bench.tree() + "/BIG.BIN");
  std::filesystem::remove(bench.archive());
  bench.WriteFile("MID.BIN", NoiseBytes(100000, 5));
  bench.Start();
  ASSERT_EQ(bench.Shrink().status, kDone);
  bench.ExpectNothingLost();
  ASSERT_EQ(bench.Restore().status, kDone);
  bench.ExpectTreeRestored();
  const TreeRecord oldArchive = ExtractForCheck(bench.archive()).files;
  bench.WriteFile("MORE.BIN", NoiseBytes(150000, 6));
  const TreeRecord expected = RecordTree(bench.tree());
  const RunResult update = bench.Shrink();
  EXPECT_EQ(update.status, kNoSpace) << update.output << update.errors;
  const LossReport kept = CheckNothingLost(expected, bench.tree(), "(no archive)", {bench.archiveName()});
  EXPECT_TRUE(kept.lost.empty()) << Lines(kept.lost);
  EXPECT_EQ(DescribeChanges(oldArchive, ExtractForCheck(bench.archive()).files), std::vector<std::string>{});

  // Restore with no room: no partial file under a real name; once there is
  // room the restore completes.
  NoteFault();
  std::filesystem::remove(bench.tree() + "/MORE.BIN");
  ASSERT_EQ(bench.Shrink().status, kDone);
  bench.WriteFile("FILLER.BIN", NoiseBytes(330000, 7));
  const RunResult cramped = bench.Restore();
  EXPECT_NE(cramped.status, kDone);
  for (const auto& [path, entry] : RecordTree(bench.tree())) {
    auto original = bench.before().find(path);
    if (original == bench.before().end() || entry.type != EntryType::kFile) continue;
    EXPECT_TRUE(SameContent(entry, original->second)) << path << " left partial under its own name";
  }
  std::filesystem::remove(bench.tree() + "/FILLER.BIN");
  EXPECT_EQ(bench.Restore().status, kDone);
  bench.ExpectTreeRestored();
  bench.ExpectOutsideUntouched();
}

// Many files that each fit but not all together: pkunzip counts what the
// whole extraction writes before it writes anything, so nothing is left
// half done on a full disk.
TEST(ArchiverFailure, ExtractionThatCannotFitWritesNothing) {
  testsupport::TempTree temp;
  for (int i = 0; i < 8; ++i) temp.WriteFile("SRC/PART" + std::to_string(i) + ".BIN", NoiseBytes(100000, 10 + i));
  RunOptions inSource;
  inSource.directory = temp / "SRC";
  ASSERT_EQ(testsupport::RunProgram({testsupport::BinPath("pkzip"), "-a", "-q", "../A.ZIP", "*.*"}, inSource).status, 0);
  std::filesystem::create_directories(temp / "OUT");
  SmallFileSystem disk(temp / "OUT", "512k");
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (needs root and mount rights)";
  RunOptions inTarget;
  inTarget.directory = temp / "OUT";
  const RunResult run = testsupport::RunProgram({testsupport::BinPath("pkunzip"), "-d", "../A.ZIP"}, inTarget);
  EXPECT_EQ(run.status, 5) << run.output << run.errors;
  EXPECT_NE(run.errors.find("nothing extracted"), std::string::npos) << run.errors;
  EXPECT_TRUE(std::filesystem::is_empty(temp / "OUT"));
}

// The erase script can't be written whole: the directory above the
// subdirectory lies on a full file system, the subdirectory on another one.
// The script is cut at a page boundary, in the middle of a line.
TEST(ArchiverFailure, FullFileSystemUnderTheEraseScript) {
  ShrinkBench bench;
  SmallFileSystem parent(bench.work(), "1m");
  if (!parent.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (needs root and mount rights)";
  std::filesystem::create_directories(bench.tree());
  bench.temp().WriteFile("W/NOTES.TXT", "the user's own file beside the subdirectory\n");
  SmallFileSystem tree(bench.tree(), "64m");
  ASSERT_TRUE(tree.mounted());
  NoteFault();
  bench.WriteSampleTree();
  for (int i = 0; i < 300; ++i) bench.WriteFile("MANY/FILE" + std::to_string(i) + ".TXT", std::to_string(i));
  // Fill the parent's file system but for one page.
  {
    std::ofstream filler(bench.work() + "/FILLER.BIN", std::ios::binary);
    const std::string page(4096, 'f');
    while (filler.write(page.data(), page.size()) && filler.flush()) {
    }
  }
  std::filesystem::resize_file(bench.work() + "/FILLER.BIN",
                               std::filesystem::file_size(bench.work() + "/FILLER.BIN") - 4096);
  bench.Start();
  const RunResult run = bench.Shrink();
  EXPECT_EQ(run.signal, 0);
  bench.ExpectNothingLost();
  bench.ExpectOutsideUntouched();
  EXPECT_FALSE(testsupport::PathExists(bench.work() + "/SUBDEL.BAT"));
  // A script that could not be written whole is no script to run: the
  // operation says so and erases nothing.
  EXPECT_EQ(run.status, kNoSpace) << run.output << run.errors;
  const LossReport kept = CheckNothingLost(bench.before(), bench.tree(), "(no archive)");
  EXPECT_TRUE(kept.lost.empty()) << "erased by a cut erase script:\n" << Lines(kept.lost);
  // With room again, the same command completes.
  std::filesystem::remove(bench.work() + "/FILLER.BIN");
  EXPECT_EQ(bench.Shrink().status, kDone);
  bench.ExpectNothingLost();
  bench.ExpectShrunk();
  EXPECT_EQ(bench.Restore().status, kDone);
  bench.ExpectTreeRestored();
}

}  // namespace
}  // namespace reliability
