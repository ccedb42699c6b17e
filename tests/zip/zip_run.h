// Running the two programs in a directory, with the command lines the
// shrink gives pkzip, on every host.
#pragma once

#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace ziptest {

// The command lines the shrink gives pkzip: a new archive of the whole tree,
// and its update.
inline const std::vector<std::string> kPack = {"-A", "-p", "-r", "GAMES.drs", "*.*"};
inline const std::vector<std::string> kUpdate = {"-U", "-R", "-p", "GAMES.drs", "*.*"};

// Runs build/bin/<program> (or program itself, when it is a path) with args in directory.
testsupport::RunResult RunTool(const std::string& program, const std::vector<std::string>& args,
                               const std::string& directory, testsupport::RunOptions options = {});

}  // namespace ziptest
