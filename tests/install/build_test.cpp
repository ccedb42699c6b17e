// The build's entry points beside the programs: a build of the programs
// alone needs no GoogleTest and holds no test, the demo script makes its tree
// with the programs built, and the test runner names each skipped case with
// its reason before CTest's summary.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"

namespace {

using testsupport::PathExists;
using testsupport::RunProgram;

TEST(Build, TheProgramsAloneNeedNoGoogleTestAndBuildNoTest) {
  testsupport::TempTree temp;
  const std::string build = temp / "build";
  // GoogleTest is installed here, so the build is told it can't find it.
  const testsupport::RunResult configured =
      RunProgram({TROVEX_CMAKE, "-S", TROVEX_SOURCE_DIR, "-B", build, "-G", "Ninja", "-DTROVEX_TESTS=OFF",
                  "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON"});
  ASSERT_EQ(configured.status, 0) << configured.output << configured.errors;
  // What a build of everything would make, asked of Ninja without building.
  const testsupport::RunResult targets = RunProgram({"/usr/bin/ninja", "-C", build, "-t", "targets", "all"});
  ASSERT_EQ(targets.status, 0) << targets.errors;
  EXPECT_NE(targets.output.find("bin/trovexcl"), std::string::npos) << targets.output;
  for (const char* testOnly : {"testbin/", "fuzz/", "gtest"}) {
    EXPECT_EQ(targets.output.find(testOnly), std::string::npos) << testOnly;
  }
}

TEST(Build, TheDemoTreeIsMadeWithPhotosShrunk) {
  testsupport::TempTree temp;
  testsupport::RunOptions options;
  options.setEnv["TMPDIR"] = temp.path();
  // Without a terminal trovex refuses at once, after the tree is made.
  const testsupport::RunResult demo =
      RunProgram({std::string(TROVEX_SOURCE_DIR) + "/scripts/demo", std::string(TROVEX_BUILD_DIR) + "/bin"}, options);
  EXPECT_EQ(demo.status, 1) << demo.output << demo.errors;
  const std::string marker = "Demo tree: ";
  const std::size_t at = demo.output.find(marker);
  ASSERT_NE(at, std::string::npos) << demo.output << demo.errors;
  const std::string tree = demo.output.substr(at + marker.size(), demo.output.find('\n', at) - at - marker.size());
  EXPECT_EQ(tree.rfind(temp.path(), 0), 0u) << tree;
  EXPECT_TRUE(PathExists(tree + "/GAMES/CHESS/OPENINGS.TXT"));
  EXPECT_TRUE(PathExists(tree + "/PHOTOS/PHOTOS.drs"));
  EXPECT_FALSE(PathExists(tree + "/PHOTOS/TRIPS/SEA/DAY1.TXT"));
  EXPECT_FALSE(PathExists(tree + "/SUBDEL.BAT"));
}

// A small CTest project of its own: a skipped test, a test that skips one of
// its cases and passes, and a failing one.
TEST(Build, TheTestRunnerNamesSkippedCasesBeforeTheSummary) {
  testsupport::TempTree temp;
  temp.WriteFile("project/CMakeLists.txt", R"(cmake_minimum_required(VERSION 3.20)
project(skips NONE)
enable_testing()
add_test(NAME suite.Case.NeedsRoot COMMAND printf "[ RUN      ] Case.NeedsRoot\n/a.cpp:1: Skipped\nneeds root\n\n[  SKIPPED ] Case.NeedsRoot (0 ms)\n")
set_tests_properties(suite.Case.NeedsRoot PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
add_test(NAME family COMMAND printf "[ RUN      ] F.Runs\n[       OK ] F.Runs (0 ms)\n[ RUN      ] F.Corpus\n/b.cpp:2: Skipped\nthe corpus is missing:\n/w/corpus\n[  SKIPPED ] F.Corpus (0 ms)\n")
add_test(NAME fails COMMAND false)
)");
  const std::string build = temp / "build";
  ASSERT_EQ(RunProgram({TROVEX_CMAKE, "-S", temp / "project", "-B", build}).status, 0);
  const testsupport::RunResult run = RunProgram({std::string(TROVEX_SOURCE_DIR) + "/scripts/run-tests", build});
  EXPECT_NE(run.status, 0) << "a failed test fails the run";
  const std::size_t reasons = run.output.find(
      "Skipped, and why:\n"
      "  suite.Case.NeedsRoot: needs root\n"
      "  family (F.Corpus): the corpus is missing: /w/corpus\n");
  ASSERT_NE(reasons, std::string::npos) << run.output;
  const std::size_t summary = run.output.find("% tests passed, 1 tests failed out of 3");
  EXPECT_LT(reasons, summary) << run.output;
  EXPECT_NE(run.output.find("Errors while running CTest"), std::string::npos) << "CTest's own closing lines stay";
}

}  // namespace
