// The last thing a program does when it is interrupted or told to end
// (SIGINT, SIGTERM, SIGHUP; on Windows the console's Ctrl+C, Ctrl+Break,
// closing, logoff and shutdown): remove the files it had not finished, then
// end as the interrupt would have ended it.
#pragma once

namespace host {

// Installs the handler that calls cleanup and then ends the process; once
// per process, later calls do nothing. On POSIX cleanup runs in a signal
// handler: it may only do what is async-signal-safe (RemoveInHandler).
void OnInterrupt(void (*cleanup)());

// Removes the file at path below the open directory directoryFd, or at the
// full path when directoryFd is -1; from the handler, async-signal-safe on
// POSIX. Its outcome is not told.
void RemoveInHandler(int directoryFd, const char* path);

}  // namespace host
