// The run is killed with SIGKILL at points spread over packing, the erase
// script, the update and the restore: right after the Nth file-system event
// under W, for N spread over the events of an undisturbed run. After each
// kill no file is lost, no file under its real name is left partial, nothing
// outside is touched, and running the same command again completes the work.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/reliability/shrink_bench.h"
#include "tests/support/run_program.h"

namespace reliability {
namespace {

constexpr int kPointsPerPhase = 16;

enum class Phase { kNewArchive, kRestore, kUpdate };

struct PhaseCase {
  const char* what;
  Phase phase;
};

// Brings a fresh bench to the start of the phase; returns what the tree
// should hold at the end of it (and does hold at its start, but for kRestore).
TreeRecord Prepare(ShrinkBench& bench, Phase phase) {
  bench.WriteSampleTree();
  bench.WriteFile("NOISE.BIN", NoiseBytes(150000, 11));
  bench.Start();
  if (phase == Phase::kNewArchive) return bench.before();
  EXPECT_EQ(bench.Shrink().status, kDone);
  if (phase == Phase::kRestore) return bench.before();
  EXPECT_EQ(bench.Restore().status, kDone);
  std::ofstream(bench.tree() + "/README.TXT", std::ios::app) << "a line more\r\n";
  bench.WriteFile("SAVE/SLOT3.SAV", "a new slot");
  return RecordTree(bench.tree());
}

RunResult RunPhase(const ShrinkBench& bench, Phase phase, int killAfter) {
  RunOptions options;
  options.watchRoots = {bench.work()};
  options.killAfterEvents = killAfter;
  return phase == Phase::kRestore ? bench.Restore(options) : bench.Shrink(options);
}

// The archive under its real name is whole whenever it is there.
void ExpectArchiveWholeIfThere(const ShrinkBench& bench) {
  if (!std::filesystem::exists(bench.archive())) return;
  const ArchiveView view = ExtractForCheck(bench.archive());
  EXPECT_TRUE(view.extracted) << "the archive under its own name is damaged:\n" << view.messages;
}

TEST(Kill, EveryKillPointKeepsThePromiseAndTheSameCommandCompletes) {
  for (const PhaseCase& c : {PhaseCase{"new archive and erase", Phase::kNewArchive},
                             PhaseCase{"restore", Phase::kRestore},
                             PhaseCase{"update and erase", Phase::kUpdate}}) {
    int events = 0;
    {
      ShrinkBench calibration;
      Prepare(calibration, c.phase);
      const RunResult run = RunPhase(calibration, c.phase, 0);
      ASSERT_EQ(run.status, kDone) << c.what << ": the undisturbed run failed\n" << run.output << run.errors;
      events = run.events;
    }
    ASSERT_GT(events, 2) << c.what;
    std::printf("  %s: %d file-system events in an undisturbed run, killed at %d points spread over them\n", c.what,
                events, kPointsPerPhase);
    for (int point = 1; point <= kPointsPerPhase; ++point) {
      const int killAfter = std::max(1, events * point / (kPointsPerPhase + 1));
      SCOPED_TRACE(std::string(c.what) + ", killed after event " + std::to_string(killAfter) + " of " +
                   std::to_string(events));
      NoteFault();
      ShrinkBench bench;
      const TreeRecord expected = Prepare(bench, c.phase);
      RunPhase(bench, c.phase, killAfter);

      bench.ExpectNothingLost(expected);
      ExpectArchiveWholeIfThere(bench);
      bench.ExpectOutsideUntouched(true);
      const RunResult again = RunPhase(bench, c.phase, 0);
      EXPECT_EQ(again.status, kDone) << again.output << again.errors;
      if (c.phase == Phase::kRestore) {
        bench.ExpectTreeRestored(expected, true);
      } else {
        bench.ExpectNothingLost(expected);
        bench.ExpectShrunk();
        EXPECT_EQ(bench.Restore().status, kDone);
        bench.ExpectTreeRestored(expected, true);
      }
      bench.ExpectOutsideUntouched();
    }
  }
}

}  // namespace
}  // namespace reliability
