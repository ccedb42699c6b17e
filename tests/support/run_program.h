// Runs a real program of build/bin (or any executable) and collects what it
// did: status, output, peak memory. A run may be bounded in time, and may be
// killed right after the Nth file-system event seen under some directories,
// which gives kill points that follow the program's own progress instead of
// a clock.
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
  // Every run has a session of its own, with no controlling terminal; a
  // run with a bound or a kill point gets its process group killed,
  // children and all.
  int hangSeconds = 0;                         // past this the group is killed; 0: no bound
  std::vector<std::string> watchRoots;         // directories whose events are counted (recursively)
  int killAfterEvents = 0;                     // SIGKILL the group after this many events; 0: never
};

struct RunResult {
  int status = -1;        // exit status, or 128 + signal number
  int signal = 0;         // the signal that ended the program, 0 when it exited
  bool killed = false;    // the kill point was reached and the group killed
  bool hung = false;      // the run passed hangSeconds
  int events = 0;         // file-system events seen under watchRoots
  long peakRssKb = 0;     // largest resident set of the program and the children it waited for
  long parentRssKb = 0;   // ours at the fork: the peak is never below it
  std::string output;     // standard output
  std::string errors;     // standard error
};

// argv[0] is the program path. Never goes through a shell unless shellPrefix is set.
RunResult RunProgram(const std::vector<std::string>& argv, const RunOptions& options = {});

// True when the run ended by a signal, hung, or a sanitizer reported an
// error: a crash in any form.
bool Crashed(const RunResult& result);

}  // namespace testsupport
