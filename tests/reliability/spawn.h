// Runs a program in a process group of its own and collects what it did:
// status, output, peak memory; optionally kills the whole group with SIGKILL
// right after the Nth file-system event seen under some directories, which
// gives kill points that follow the program's own progress instead of a clock.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace reliability {

struct SpawnOptions {
  std::string directory;                      // working directory
  std::string standardInput;                  // the whole of stdin, then end of input
  std::map<std::string, std::string> setEnv;  // added to or replacing in the environment
  std::vector<std::string> unsetEnv;          // removed from the environment
  std::string shellPrefix;                    // run as /bin/sh -c "<prefix> exec argv..."
  std::vector<std::string> watchRoots;        // directories whose events are counted (recursively)
  int killAfterEvents = 0;                    // SIGKILL the group after this many events; 0: never
  int hangSeconds = 120;                      // bound on the run: past it the group is killed
};

struct SpawnResult {
  int status = -1;            // exit status, or 128 + signal
  int signal = 0;             // the signal that ended the program, 0 when it exited
  bool killed = false;        // the kill point was reached and the group killed
  bool hung = false;          // the run passed hangSeconds
  int events = 0;             // file-system events seen under watchRoots
  long peakRssKb = 0;         // largest resident set of the program and the children it waited for
  long parentRssKb = 0;       // ours at the fork: the peak is never below it
  std::string output;
  std::string errors;
};

SpawnResult Spawn(const std::vector<std::string>& argv, const SpawnOptions& options = {});

// True when the status means a signal ended the program or a sanitizer
// reported an error: a crash in any form.
bool Crashed(const SpawnResult& result);

}  // namespace reliability
