// How a child process ended, in the shell's terms: its exit status, or 128
// plus the number of the signal that ended it. On Windows the exit code,
// and 128 + SIGINT for a console program that Ctrl+C or Ctrl+Break ended.
#pragma once

#include <sys/types.h>

#include <optional>

namespace host {

// The status a wait(2) reported (on Windows the exit code) as a shell would
// give it; nullopt when the child neither exited nor was ended by a signal
// (it only stopped).
std::optional<int> ExitStatusOf(int waitStatus);

// Waits for the child to end, through EINTR; nullopt when waiting failed
// (no such child) or told no ending.
std::optional<int> WaitForExit(pid_t pid);

}  // namespace host
