// The tree changes between the check and the erase, or while the erase
// runs, as another user who may write the tree could change it: a directory
// swapped for one of the same names, a name that differs only in case, W
// itself replaced, a file written through a shared mapping (which gives it
// no new change time), an interrupt sent to trovexcl alone. The erase acts
// on what the check proved and nothing else: whatever was put in place
// survives, and the run says that not everything was erased.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "tests/reliability/hostile_erase_kit.h"
#include "tests/reliability/shrink_bench.h"
#include "tests/support/run_program.h"

namespace reliability {
namespace {

namespace fs = std::filesystem;

const std::string kComplete = "Trovex Processing Complete!";
const std::string kNotAllErasedText = "Not everything was erased";

// A directory of the same names as the tree's SAVE, with other content and
// times as old as the tree's: only its identity tells it apart.
void MakeLookAlikeSave(const testsupport::TempTree& elsewhere) {
  elsewhere.WriteFile("SAVE/SLOT1.SAV", "moved in: slot one");
  elsewhere.WriteFile("SAVE/SLOT2.SAV", "moved in: slot two");
  elsewhere.WriteFile("SAVE/OLD/SLOT0.SAV", "moved in: older");
  const auto anHourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const auto& entry : fs::recursive_directory_iterator(elsewhere / "SAVE")) {
    fs::last_write_time(entry.path(), anHourAgo);
  }
}

// W moved aside, and a copy of it made before the run, tree and all, put in its place.
void ReplaceW(const ShrinkBench& bench, const std::string& elsewhere) {
  fs::rename(bench.work(), bench.temp() / "W.old");
  fs::rename(elsewhere + "/W", bench.work());
}

// Nothing of the new W was erased, and what was erased of the tree moved
// aside with the old one is in its archive.
void ExpectBothWsWhole(const ShrinkBench& bench) {
  const LossReport kept = CheckNothingLost(bench.before(), bench.tree(), "(no archive)");
  EXPECT_TRUE(kept.lost.empty()) << "erased from the new W:\n" << Lines(kept.lost);
  ExpectNothingLost(bench.before(), bench.temp() / ("W.old/" + bench.name()), bench.archiveName());
}

enum class When { kBeforeTheErase, kWhileItErases };

struct SwapCase {
  const char* what;
  When when;
  // While it waits: what is changed (elsewhere: a directory apart from the bench).
  std::function<void(const ShrinkBench& bench, const std::string& elsewhere)> change;
  // Afterwards: what must be there.
  std::function<void(const ShrinkBench& bench)> expect;
  int status;
};

const SwapCase kSwaps[] = {
    {"SAVE swapped for a look-alike before the erase", When::kBeforeTheErase,
     [](const ShrinkBench& bench, const std::string& elsewhere) {
       fs::rename(bench.tree() + "/SAVE", bench.tree() + "/SAVE.moved");
       fs::rename(elsewhere + "/SAVE", bench.tree() + "/SAVE");
     },
     [](const ShrinkBench& bench) {
       EXPECT_EQ(testsupport::ReadFile(bench.tree() + "/SAVE/SLOT1.SAV"), "moved in: slot one");
       EXPECT_EQ(testsupport::ReadFile(bench.tree() + "/SAVE/SLOT2.SAV"), "moved in: slot two");
       EXPECT_EQ(testsupport::ReadFile(bench.tree() + "/SAVE/OLD/SLOT0.SAV"), "moved in: older");
     },
     kNotAllErased},
    {"a.txt removed, A.TXT never archived put beside it", When::kBeforeTheErase,
     [](const ShrinkBench& bench, const std::string&) {
       fs::remove(bench.tree() + "/a.txt");
       bench.WriteFile("A.TXT", "never archived");
     },
     [](const ShrinkBench& bench) {
       EXPECT_EQ(testsupport::ReadFile(bench.tree() + "/A.TXT"), "never archived");
     },
     kDone},
    {"W replaced by a copy before the erase", When::kBeforeTheErase, ReplaceW, ExpectBothWsWhole, kNotAllErased},
    {"W replaced by a copy while the erase runs", When::kWhileItErases, ReplaceW, ExpectBothWsWhole, kNotAllErased},
};

TEST(PausedErase, WhatIsPutInPlaceDuringTheEraseSurvives) {
  if (const std::string why = EraseHold::Missing(); !why.empty()) GTEST_SKIP() << why;
  for (const SwapCase& c : kSwaps) {
    SCOPED_TRACE(c.what);
    NoteFault();
    ShrinkBench bench;
    bench.WriteSampleTree();
    bench.WriteFile("a.txt", "lower case, archived");
    const testsupport::TempTree elsewhere;
    MakeLookAlikeSave(elsewhere);
    fs::copy(bench.work(), elsewhere / "W", fs::copy_options::recursive);
    bench.Start();
    const auto change = [&] { c.change(bench, elsewhere.path()); };
    RunResult run;
    bool reached = false;
    if (c.when == When::kBeforeTheErase) {
      const EraseStart stop(bench, change);
      run = bench.Shrink();
      reached = stop.reached();
    } else {
      const EraseHold hold(bench.tree(), [&](const HeldErase&) { change(); });
      run = bench.Shrink();
      reached = hold.held();
    }
    ASSERT_TRUE(reached) << "the erase never ran\n" << run.output << run.errors;
    EXPECT_EQ(run.status, c.status) << run.output << run.errors;
    if (c.status == kNotAllErased) {
      EXPECT_NE(run.output.find(kNotAllErasedText), std::string::npos) << run.output;
      EXPECT_EQ(run.output.find(kComplete), std::string::npos) << run.output;
    }
    c.expect(bench);
  }
}

// A page of the file made dirty through a shared writable mapping before
// the shrink (the file's times change then), written again through the same
// mapping once the check is over: the bytes change, the times do not. The
// mapping held keeps the file open for writing; let go, it leaves nothing
// open.
TEST(PausedErase, AFileWrittenThroughASharedMappingIsKept) {
  struct Case {
    const char* what;
    bool letGo;  // the mapping is undone right after the second write
  };
  const Case cases[] = {
      {"the mapping still held", false},
      {"the mapping let go after the write", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NoteFault();
    ShrinkBench bench;
    bench.WriteSampleTree();
    bench.WriteFile("MAPPED.DAT", std::string(8192, 'A'));
    const std::string mapped = bench.tree() + "/MAPPED.DAT";
    const testsupport::TempTree marks;
    const std::string written = marks / "written";
    const Background writer({RELIABILITY_PYTHON, RELIABILITY_SOURCE_DIR "/write_through_mapping.py", mapped,
                             c.letGo ? "let-go" : "hold", written});
    ASSERT_TRUE(AppearsSoon(written + ".ready")) << "the mapping was never made";
    bench.Start();
    const EraseStart stop(bench, [&] {
      kill(writer.pid(), SIGUSR1);
      EXPECT_TRUE(AppearsSoon(written)) << "the second write was never made";
    });
    const RunResult run = bench.Shrink();
    ASSERT_TRUE(stop.reached()) << "the erase never ran\n" << run.output << run.errors;
    EXPECT_EQ(run.status, kNotAllErased) << run.output << run.errors;
    const std::string left = testsupport::ReadFile(mapped);
    EXPECT_TRUE(left.size() == 8192 && left.starts_with("EVILAAAA")) << "the written bytes are lost";
    bench.ExpectNothingLost({"MAPPED.DAT"});
    bench.ExpectOutsideUntouched();
  }
}

// True once the process has ended (a zombie counts), looking for a while.
bool EndsSoon(pid_t pid) {
  for (int turn = 0; turn < 1000; ++turn) {
    const std::string stat = testsupport::ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos || stat.compare(close, 3, ") Z") == 0) return true;
    usleep(10000);
  }
  return false;
}

// SIGINT sent to trovexcl alone while the erase is held at the first file of
// SAVE: the erase is passed the interrupt and ends there. What it erased
// before is in the archive, neither file of SAVE is erased, and the same
// command then completes.
TEST(PausedErase, AnInterruptToTrovexclAloneStopsTheErase) {
  if (const std::string why = EraseHold::Missing(); !why.empty()) GTEST_SKIP() << why;
  NoteFault();
  ShrinkBench bench;
  bench.WriteSampleTree();
  bench.Start();
  RunResult run;
  {
    const EraseHold hold(bench.tree() + "/SAVE", [](const HeldErase& erase) {
      ASSERT_GT(erase.trovexcl, 0);
      kill(erase.trovexcl, SIGINT);
      EXPECT_TRUE(EndsSoon(erase.interpreter)) << "the erase went on after the interrupt";
    });
    run = bench.Shrink();
    ASSERT_TRUE(hold.held()) << "the erase never reached SAVE\n" << run.output << run.errors;
  }
  EXPECT_EQ(run.status, kInterrupted) << run.output << run.errors;
  EXPECT_NE(run.errors.find("trovexcl: GAMES: interrupted; nothing more was erased"), std::string::npos) << run.errors;
  EXPECT_EQ(run.output.find(kComplete), std::string::npos) << run.output;
  for (const char* name : {"SAVE/SLOT1.SAV", "SAVE/SLOT2.SAV"}) {
    EXPECT_TRUE(testsupport::PathExists(bench.tree() + "/" + name)) << name << " erased after the interrupt";
  }
  EXPECT_FALSE(testsupport::PathExists(bench.work() + "/SUBDEL.BAT"));
  bench.ExpectNothingLost();
  bench.ExpectOutsideUntouched();

  EXPECT_EQ(bench.Shrink().status, kDone);
  bench.ExpectShrunk();
  EXPECT_EQ(bench.Restore().status, kDone);
  bench.ExpectTreeRestored();
}

}  // namespace
}  // namespace reliability
