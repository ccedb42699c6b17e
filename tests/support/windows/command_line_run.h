// A run of a program on Windows by the one command line it gets, written
// out whole: how a runner hands an interpreter its command verbatim
// ("doscmd" /C dir *./w), which no list of words quoted one by one gives.
#pragma once

#include <string>

#include "tests/support/run_program.h"

namespace testsupport {

// Runs the command line as it stands (the program named by its first
// word), as RunProgram runs its words.
RunResult RunCommandLine(const std::string& line, const RunOptions& options = {});

}  // namespace testsupport
