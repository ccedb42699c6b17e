// The tree changes under the run, between the walk that writes the erase
// script and the erase itself: a wrapper put first on PATH (for the archiver)
// or beside trovexcl (for the interpreter that runs SUBDEL) calls the real
// program and changes the tree before or after it. A changed file is erased
// only if its archived copy matches it, and nothing outside is touched.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/reliability/shrink_bench.h"
#include "tests/support/run_program.h"

namespace reliability {
namespace {

enum class When { kBeforeArchiver, kAfterArchiver, kBeforeEraseScript };

struct ChangeCase {
  const char* what;
  When when;
  const char* change;  // shell commands run in the subdirectory
  bool oldCopiesReturn = false;  // the restore brings back files the change removed
  const char* knownFault = nullptr;
  // A name of the archive is now of another kind (a directory became a
  // link): the re-run is refused too, nothing erased, until the user sorts it out.
  bool rerunRefused = false;
};

const ChangeCase kCases[] = {
    {"file grows before packing", When::kBeforeArchiver, "printf 'more' >> README.TXT"},
    {"file grows after packing", When::kAfterArchiver, "printf 'more' >> README.TXT"},
    {"file shrinks after packing", When::kAfterArchiver, "printf 'x' > SAVE/SLOT2.SAV"},
    {"file removed after packing", When::kAfterArchiver, "rm DATA/LEVELS/L2.MAP", true},
    {"files added before packing", When::kBeforeArchiver, "echo new > ADDED.TXT; mkdir -p N; echo n > N/N.TXT"},
    {"files added after packing", When::kAfterArchiver, "echo new > ADDED.TXT; mkdir -p N; echo n > N/N.TXT"},
    {"content changed, size and time kept", When::kAfterArchiver,
     "touch -r SAVE/SLOT1.SAV ../STAMP; printf 'SLOT ONE' > SAVE/SLOT1.SAV; touch -r ../STAMP SAVE/SLOT1.SAV; "
     "rm ../STAMP", false,
     "nothing is erased now, but pkzip -U keeps the old copy (same size and time), so the shrink stays refused"},
    {"file grows just before the erase", When::kBeforeEraseScript, "printf 'more' >> README.TXT"},
    {"file replaced by a link to outside", When::kBeforeEraseScript,
     "rm SAVE/SLOT1.SAV; ln -s ../../DECOY/LEVELS/L1.MAP SAVE/SLOT1.SAV", false, nullptr, true},
    {"directory replaced by a link to outside", When::kBeforeEraseScript,
     "mv DATA DATA.OLD; ln -s ../DECOY DATA", true, nullptr, true},
    {"directory replaced by a link after packing", When::kAfterArchiver, "mv DATA DATA.OLD; ln -s ../DECOY DATA",
     true, nullptr, true},
};

// The archiver wrapper, first on PATH, or the interpreter wrapper for COMSPEC.
void WriteWrapper(const ShrinkBench& bench, const ChangeCase& c) {
  const std::string dir = bench.temp() / "wrap";
  std::filesystem::create_directories(dir);
  const std::string change = std::string("( ") + c.change + " )";
  if (c.when == When::kBeforeEraseScript) {
    // Runs the change in the subdirectory when the interpreter is asked for SUBDEL.
    WriteExecutable(dir + "/interpreter",
                    "#!/bin/sh\ncase \"$*\" in [/-][Cc]\\ SUBDEL) (cd '" + bench.tree() + "' && " + change +
                        ") ;; esac\nexec '" + testsupport::BinPath("doscmd") + "' \"$@\"\n");
    return;
  }
  const std::string before = c.when == When::kBeforeArchiver ? change + "\n" : "";
  const std::string after = c.when == When::kAfterArchiver ? change + "\n" : "";
  WriteExecutable(dir + "/pkzip", "#!/bin/sh\n" + before + "'" + testsupport::BinPath("pkzip") +
                                      "' \"$@\"\nstatus=$?\n" + after + "exit $status\n");
}

// What the tree holds once the change is made: the change run on a copy.
TreeRecord ChangedTree(const ShrinkBench& bench, const ChangeCase& c) {
  const std::string twin = bench.temp() / "twin/W/" + bench.name();
  std::filesystem::create_directories(twin);
  std::filesystem::copy(bench.tree(), twin,
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
  RunOptions inTwin;
  inTwin.directory = twin;
  testsupport::RunProgram({"/bin/sh", "-c", c.change}, inTwin);
  TreeRecord record = RecordTree(twin);
  std::filesystem::remove_all(bench.temp() / "twin");
  return record;
}

RunOptions WrapperOptions(ShrinkBench& bench, const ChangeCase& c) {
  RunOptions options;
  if (c.when == When::kBeforeEraseScript) {
    bench.InterpreterBeside(bench.temp() / "wrap/interpreter");
  } else {
    bench.PathFirst(bench.temp() / "wrap");
  }
  return options;
}

TEST(TreeChange, ChangedFilesAreErasedOnlyWhenTheirArchivedCopyMatches) {
  std::vector<std::string> leftOut;
  for (const ChangeCase& c : kCases) {
    if (LeaveOut(c.knownFault, c.what, leftOut)) continue;
    SCOPED_TRACE(c.what);
    NoteFault();
    ShrinkBench bench;
    bench.WriteSampleTree();
    // A decoy beside the subdirectory with the names a link would lead an erase to.
    bench.temp().WriteFile("W/DECOY/LEVELS/L1.MAP", "decoy, must survive");
    bench.temp().WriteFile("W/DECOY/LEVELS/L2.MAP", "decoy, must survive");
    WriteWrapper(bench, c);
    bench.Start();
    const TreeRecord expected = ChangedTree(bench, c);
    RunOptions options = WrapperOptions(bench, c);
    const RunResult run = bench.Shrink(options);
    // A file changed after the check is kept by the erase, and said to be left.
    EXPECT_TRUE(run.status == kDone || run.status == kNothingErased || run.status == kNotAllErased)
        << "status " << run.status << "\n" << run.output << run.errors;
    // The decoy link may not itself be removed by the erase, but its target may not go.
    bench.ExpectNothingLost(expected);
    bench.ExpectOutsideUntouched();

    // Without the wrapper the same command completes; the tree comes back as changed.
    bench.PathFirst("");
    bench.InterpreterBeside("");
    if (c.rerunRefused) {
      EXPECT_EQ(bench.Shrink().status, kNothingErased);
      bench.ExpectNothingLost(expected);
      bench.ExpectOutsideUntouched();
      continue;
    }
    EXPECT_EQ(bench.Shrink().status, kDone);
    bench.ExpectNothingLost(expected);
    EXPECT_EQ(bench.Restore().status, kDone);
    bench.ExpectTreeRestored(expected, c.oldCopiesReturn);
    bench.ExpectOutsideUntouched();
  }
  if (!leftOut.empty()) GTEST_SKIP() << KnownFaults(leftOut);
}

// The whole tree is moved into another directory during the run (after the
// archiver, or as the erase starts): nothing of it is erased where it went,
// that directory's own SUBDEL.BAT stays as it is, no script is left in W, and
// the run does not say it completed.
TEST(TreeChange, ATreeMovedAwayDuringTheRunIsNotErasedWhereItWent) {
  struct Case {
    const char* what;
    When when;
    int status;
  };
  for (const Case& c : {Case{"moved after packing", When::kAfterArchiver, kNothingErased},
                        Case{"moved as the erase starts", When::kBeforeEraseScript, kNotAllErased}}) {
    SCOPED_TRACE(c.what);
    NoteFault();
    ShrinkBench bench;
    bench.WriteSampleTree();
    // The directory it goes to holds an erase script that names nothing (one
    // treewipe writes in an empty directory): read instead of the run's own,
    // it would pass any check.
    const std::string elsewhere = bench.temp() / "ELSEWHERE";
    std::filesystem::create_directories(elsewhere + "/EMPTY");
    RunOptions inEmpty;
    inEmpty.directory = elsewhere + "/EMPTY";
    const std::string emptyScript = testsupport::RunProgram({testsupport::BinPath("treewipe")}, inEmpty).output;
    std::filesystem::remove(elsewhere + "/EMPTY");
    bench.temp().WriteFile("ELSEWHERE/SUBDEL.BAT", emptyScript);
    const std::string moveCommand = "mv \"$PWD\" '" + elsewhere + "'";
    const ChangeCase move{c.what, c.when, moveCommand.c_str()};
    WriteWrapper(bench, move);
    bench.Start();
    const RunResult run = bench.Shrink(WrapperOptions(bench, move));
    bench.InterpreterBeside("");
    EXPECT_EQ(run.status, c.status) << run.output << run.errors;
    EXPECT_EQ(run.output.find("Processing Complete"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("moved during the run"), std::string::npos) << run.output;
    EXPECT_FALSE(testsupport::PathExists(bench.work() + "/SUBDEL.BAT"));
    EXPECT_EQ(testsupport::ReadFile(elsewhere + "/SUBDEL.BAT"), emptyScript);
    const std::string moved = elsewhere + "/" + bench.name();
    const LossReport report = CheckNothingLost(bench.before(), moved, "(no archive)", {bench.archiveName()});
    EXPECT_TRUE(report.lost.empty() && report.damaged.empty()) << Lines(report.lost) << Lines(report.damaged);
  }
}

}  // namespace
}  // namespace reliability
