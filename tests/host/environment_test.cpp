// The program's own directory and the run-time error report.
#include "host/environment.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "host/runtime_error.h"
#include "tests/support/run_program.h"

namespace {

TEST(Environment, VariableSetOrUnset) {
  setenv("TROVEX_TEST_VARIABLE", "a;b", 1);
  EXPECT_EQ(host::GetEnvironment("TROVEX_TEST_VARIABLE"), "a;b");
  // Unset is reported as nullopt, so a caller can tell a missing variable from a value.
  unsetenv("TROVEX_TEST_VARIABLE");
  EXPECT_EQ(host::GetEnvironment("TROVEX_TEST_VARIABLE"), std::nullopt);
}

TEST(Environment, ProgramDirectoryHoldsTheRunningProgram) {
  // The expected path has its links resolved, so ProgramDirectory must return the resolved
  // directory too.
  EXPECT_EQ(std::filesystem::path(host::ProgramDirectory()),
            std::filesystem::canonical(std::filesystem::path(testsupport::TestBinPath("host_tests")).parent_path()));
}

TEST(RuntimeError, ReportsTheErrorAndExitsWithIt) {
  // The exit happens in a child process, and the pattern is matched against its stderr.
  EXPECT_EXIT(host::ExitWithRuntimeError(2), ::testing::ExitedWithCode(2), "^Runtime error 2: No such file or directory\n$");
  // Status 0 would read as success, so error 0 exits with 1.
  EXPECT_EXIT(host::ExitWithRuntimeError(0), ::testing::ExitedWithCode(1), "^Runtime error 0: ");
}

}  // namespace
