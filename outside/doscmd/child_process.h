// Starting an outside program: its argument words go straight into its
// argument vector (no shell is ever involved), and the interpreter waits.
#pragma once

#include <string>
#include <vector>

namespace doscmd {

struct ChildResult {
  bool started = false;
  int status = 0;  // exit status, or 128 + signal number when killed
  int error = 0;   // errno when it could not be started
};

// Runs hostPath with argv {hostPath, arguments...}. inputFd and outputFd,
// when not -1, become its standard input and output.
ChildResult RunChild(const std::string& hostPath, const std::vector<std::string>& arguments, int inputFd,
                     int outputFd);

}  // namespace doscmd
