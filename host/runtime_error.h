// The fatal run-time I/O error report: one line on standard error and the
// errno as the exit status.
#pragma once

namespace host {

// Writes "Runtime error N: <strerror text>" to standard error and ends the
// process with status N (1 if N is 0).
[[noreturn]] void ExitWithRuntimeError(int errorNumber);

// Names what puts the terminal back as it was found (the toolkit's), run
// before the report is written: the report then lands on the screen the
// user keeps, not on an alternate screen that goes away with the program.
void SetTerminalRestorer(void (*restore)());

}  // namespace host
