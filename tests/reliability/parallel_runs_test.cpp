// Two shrinks of sibling subdirectories at the same time, round after round:
// a run that finds the other's lock is refused and tried again; in the end
// both archives are complete and each run erased only its own files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/reliability/shrink_bench.h"
#include "tests/support/run_program.h"

namespace reliability {
namespace {

constexpr int kRounds = 8;
// This many further runs are allowed per side in each round, and only for a run that was refused.
constexpr int kRetries = 20;

// Every round puts new files into both trees, shrinks them at the same time, then checks the
// trees, both archives and everything around them. Files of earlier rounds are by then only in the
// archives, so later rounds also test that updates keep them.
TEST(ParallelRuns, SiblingShrinksKeepTheirOwnFiles) {
  ShrinkBench bench("A");  // W/A; W/B is its sibling
  bench.temp().MakeDirectory("W/B");
  const std::string trovexcl = testsupport::BinPath("trovexcl");
  OutsideGuard guard(bench.temp().path(), {"W/A", "W/B"});
  TreeRecord expectedA, expectedB;
  int refusals = 0;
  for (int round = 1; round <= kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    NoteFault();
    const std::string tag = std::to_string(round);
    for (const char* side : {"A", "B"}) {
      bench.temp().WriteFile(std::string("W/") + side + "/R" + tag + "/" + side + tag + ".TXT",
                             std::string(side) + " round " + tag);
      bench.temp().WriteFile(std::string("W/") + side + "/R" + tag + "/NOISE.BIN", NoiseBytes(40000, round));
    }
    // The expected records grow over the rounds, since a tree holds just the files not yet erased.
    // The archives are taken out again below because each shrink rewrites them.
    for (const auto& [path, entry] : RecordTree(bench.work() + "/A")) expectedA.emplace(path, entry);
    for (const auto& [path, entry] : RecordTree(bench.work() + "/B")) expectedB.emplace(path, entry);
    expectedA.erase("A.drs");
    expectedB.erase("B.drs");

    // Both at once; each writes its status to a file of the temporary tree.
    const std::string both = "(printf '\\n' | '" + trovexcl + "' -Z A; echo $? > ../STATUS.A) & " + "(printf '\\n' | '" +
                             trovexcl + "' -Z B; echo $? > ../STATUS.B) & wait";
    RunOptions options = bench.BaseOptions();
    // The shell waits for both background runs, so both status files are complete when this
    // returns and the retries below no longer compete with the other side's first run.
    RunBounded({"/bin/sh", "-c", both}, options);
    for (const char* side : {"A", "B"}) {
      // The leading 0 doesn't change the number, as stoi reads base ten: "0" + "7\n" gives 7.
      int status = std::stoi("0" + testsupport::ReadFile(bench.temp() / (std::string("STATUS.") + side)));
      for (int retry = 0; status == kRefused && retry < kRetries; ++retry) {
        ++refusals;
        status = RunBounded({trovexcl, "-Z", side}, options).status;
      }
      EXPECT_EQ(status, kDone) << "side " << side;
    }
    // The guard covers the directory these two files are in, so they must be gone before it looks.
    std::filesystem::remove(bench.temp() / "STATUS.A");
    std::filesystem::remove(bench.temp() / "STATUS.B");

    for (const char* side : {"A", "B"}) {
      const std::string tree = bench.work() + "/" + side;
      const TreeRecord& expected = *side == 'A' ? expectedA : expectedB;
      for (const auto& [path, entry] : RecordTree(tree)) {
        EXPECT_TRUE(entry.type == EntryType::kDirectory || path == std::string(side) + ".drs")
            << "left in " << side << ": " << path;
      }
      const ArchiveView archive = ExtractForCheck(tree + "/" + side + ".drs");
      EXPECT_TRUE(archive.extracted) << archive.messages;
      std::vector<std::string> differences;
      // NOISE.BIN has the same path and bytes on both sides, so it can't show a mix-up; the text
      // file can: B1.TXT in A's archive has no expected entry.
      for (const auto& [path, entry] : archive.files) {
        if (entry.type == EntryType::kDirectory) continue;
        auto it = expected.find(path);
        if (it == expected.end() || !SameContent(entry, it->second, false)) differences.push_back(path);
      }
      EXPECT_TRUE(differences.empty()) << "archive " << side << " holds files not its own:\n" << Lines(differences);
      // This is the opposite direction: the loop above finds entries too many, this one finds
      // files missing, from earlier rounds too.
      ExpectNothingLost(expected, tree, std::string(side) + ".drs");
    }
    EXPECT_FALSE(testsupport::PathExists(bench.work() + "/SUBDEL.BAT"));
    guard.ExpectUntouched();
  }
  std::printf("  %d rounds of two shrinks at once; %d runs found the other's lock and were tried again\n", kRounds,
              refusals);
}

}  // namespace
}  // namespace reliability
