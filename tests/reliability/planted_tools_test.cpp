// Programs planted where the tree's owner, or whoever may write W, can put
// them: batch files named like the tools in the subdirectory or in W (the
// current directories of the commands a shrink and a restore run), programs
// in directories that relative PATH entries name, and another interpreter
// in COMSPEC. None of them runs the work or the erase: the bundled tools do.
#include <strings.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/reliability/hostile_erase_kit.h"
#include "tests/reliability/shrink_bench.h"
#include "tests/support/run_program.h"

namespace reliability {
namespace {

bool IsBatchName(const std::string& path) {
  return path.size() > 4 && strcasecmp(path.c_str() + path.size() - 4, ".bat") == 0;
}

// Puts the planted program at relative (from W), writing marker when it runs.
void PlantAt(const ShrinkBench& bench, const std::string& relative, const std::string& marker) {
  if (IsBatchName(relative)) {
    bench.temp().WriteFile("W/" + relative, "@echo planted > " + DosPath(marker) + "\r\n");
  } else {
    WriteExecutable(bench.work() + "/" + relative, "#!/bin/sh\n: > '" + marker + "'\n");
  }
}

struct PlantCase {
  const char* what;
  const char* planted;  // relative to W
  const char* pathFirst;  // PATH entries before the system's
};

const PlantCase kPlants[] = {
    {"treewipe.bat in the subdirectory", "GAMES/treewipe.bat", ""},
    {"PKZIP.BAT in the subdirectory", "GAMES/PKZIP.BAT", ""},
    {"Pkunzip.Bat in the subdirectory", "GAMES/Pkunzip.Bat", ""},
    {"TREEWIPE.BAT in W", "TREEWIPE.BAT", ""},
    {"pkzip.bat in W", "pkzip.bat", ""},
    {"PKUNZIP.BAT in W", "PKUNZIP.BAT", ""},
    {"pkzip in the subdirectory, PATH .", "GAMES/pkzip", ".:"},
    {"pkunzip in the subdirectory, an empty PATH entry", "GAMES/pkunzip", ":"},
    {"treewipe in GAMES/bin, PATH bin", "GAMES/bin/treewipe", "bin:"},
    {"pkzip in W, PATH .. ended by ;", "pkzip", "..;"},
    {"pkunzip in W, PATH ..", "pkunzip", "..:"},
    {"TREEWIPE.BAT in W, PATH ..", "TREEWIPE.BAT", "..:"},
};

// For a shrink the program is planted before it; for a restore after the
// shrink (one planted in the subdirectory before would be archived and
// erased with the rest).
TEST(PlantedTools, NothingPlantedRunsInAShrinkOrARestore) {
  for (const PlantCase& c : kPlants) {
    for (const std::string flag : {"-Z", "-U"}) {
      SCOPED_TRACE(std::string(c.what) + ", trovexcl " + flag);
      NoteFault();
      const testsupport::TempTree marks;
      const std::string marker = marks / "MARKER";
      ShrinkBench bench;
      bench.WriteSampleTree();
      RunOptions options;
      options.setEnv["PATH"] = c.pathFirst + ProgramSearchPath();
      if (flag == "-U") {
        bench.Start();
        ASSERT_EQ(bench.Shrink().status, kDone);
      }
      const TreeRecord original = RecordTree(bench.tree());
      PlantAt(bench, c.planted, marker);
      bench.Start();
      const RunResult run = bench.Run(flag, options);
      EXPECT_EQ(run.status, kDone) << run.output << run.errors;
      EXPECT_FALSE(testsupport::PathExists(marker)) << "the planted " << c.planted << " ran";
      if (flag == "-Z") {
        bench.ExpectNothingLost();
        bench.ExpectShrunk();
      } else {
        bench.ExpectTreeRestored(true);
      }
      bench.ExpectOutsideUntouched();
    }
  }
}

// COMSPEC names a shell script that runs every command through the bundled
// interpreter but the erase script, which it would "run" itself: the erase
// still goes through the bundled interpreter beside trovexcl, which erases
// by the check's proof, and the script never sees it.
TEST(PlantedTools, AnotherInterpreterInComspecNeverRunsTheErase) {
  for (const bool dosForm : {false, true}) {
    SCOPED_TRACE(dosForm ? "COMSPEC as a DOS path" : "COMSPEC as a host path");
    NoteFault();
    const testsupport::TempTree place;
    const std::string interpreter = place / "interpreter";
    WriteExecutable(interpreter, "#!/bin/sh\n: > '" + place / "USED" + "'\nif [ \"$*\" = '/C SUBDEL' ]; then : > '" +
                                     place / "RAN_SUBDEL" + "'; exit 0; fi\nexec '" +
                                     testsupport::BinPath("doscmd") + "' \"$@\"\n");
    ShrinkBench bench;
    bench.WriteSampleTree();
    bench.Start();
    RunOptions options;
    options.setEnv["COMSPEC"] = dosForm ? DosPath(interpreter) : interpreter;
    const RunResult run = bench.Shrink(options);
    EXPECT_EQ(run.status, kDone) << run.output << run.errors;
    EXPECT_TRUE(testsupport::PathExists(place / "USED")) << "COMSPEC's interpreter ran no command at all";
    EXPECT_FALSE(testsupport::PathExists(place / "RAN_SUBDEL")) << "COMSPEC's interpreter was given the erase";
    bench.ExpectNothingLost();
    bench.ExpectShrunk();
    EXPECT_EQ(bench.Restore(options).status, kDone);
    bench.ExpectTreeRestored();
    bench.ExpectOutsideUntouched();
  }
}

}  // namespace
}  // namespace reliability
