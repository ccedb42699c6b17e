// The fatal run-time I/O error report: one line on standard error and the
// errno as the exit status.
#pragma once

namespace host {

// Writes "Runtime error N: <strerror text>" to standard error and ends the
// process with status N (1 if N is 0).
[[noreturn]] void ExitWithRuntimeError(int errorNumber);

}  // namespace host
