// Every run of the reliability suite is bounded: a program that hangs is
// killed with its whole process group and counts as crashed.
#pragma once

#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace reliability {

// The suite runs its programs through the one spawner of the tests.
using testsupport::RunOptions;
using testsupport::RunResult;

// The bound of a run that sets none of its own.
inline constexpr int kHangSeconds = 120;

inline RunResult RunBounded(const std::vector<std::string>& argv, RunOptions options = {}) {
  if (options.hangSeconds == 0) options.hangSeconds = kHangSeconds;
  return testsupport::RunProgram(argv, options);
}

}  // namespace reliability
