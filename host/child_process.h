// Starting an outside program: its argument words go straight into its
// argument vector (no shell is ever involved), and the interpreter waits.
#pragma once

#include <string>
#include <vector>

namespace host {

struct ChildResult {
  bool started = false;
  int status = 0;  // exit status, or 128 + signal number when killed
  int error = 0;   // the errno of why it could not be started
};

// Runs hostPath with the argument words {hostPath, arguments...} and waits
// for it. inputFd and outputFd, when not -1, become its standard input and
// output; the rest of the standard streams are this process's. While it
// runs, the ending signals (SIGINT, SIGTERM, SIGHUP) don't end this process
// before it: SIGTERM and SIGHUP are passed on to it, and one that came ends
// this process by that signal once the program has ended. On Windows the
// words become one command line quoted as the C runtime splits it, and the
// status is the exit code as the program gave it; a console's Ctrl+C and
// Ctrl+Break, which reach every program of the console, don't end this
// process while the program runs.
ChildResult RunChild(const std::string& hostPath, const std::vector<std::string>& arguments, int inputFd,
                     int outputFd);

}  // namespace host
