// Runs a real program of build/bin (or any executable) and collects what it did.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace testsupport {

// build/bin/<name>: the programs under test.
std::string BinPath(const std::string& name);
// build/testbin/<name>: test executables and the small probe programs tests run.
std::string TestBinPath(const std::string& name);

struct RunOptions {
  std::string directory;                       // working directory; empty: the test's own
  std::string standardInput;                   // fed to the program, then end of input
  std::map<std::string, std::string> setEnv;   // added to (or replacing in) the environment
  std::vector<std::string> unsetEnv;           // removed from the environment
  std::string shellPrefix;                     // run through /bin/sh -c "<prefix> exec ..." (e.g. "ulimit -f 100;")
};

struct RunResult {
  int status = -1;        // exit status, or 128 + signal number
  std::string output;     // standard output
  std::string errors;     // standard error
};

// argv[0] is the program path. Never goes through a shell unless shellPrefix is set.
RunResult RunProgram(const std::vector<std::string>& argv, const RunOptions& options = {});

}  // namespace testsupport
