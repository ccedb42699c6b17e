// The interrupt scope's state, shared by the InterruptScope
// (interrupt_scope.cpp) and each platform's signal handlers
// (terminal_signals.cpp, windows/console_signals.cpp). Inside
// textui/platform only.
#pragma once

namespace textui {

// Notes an ending signal in the living scope: Interrupted() is set, and the
// first signal is the one Signal() tells. Async-signal-safe.
void NoteSignalInScope(int signal);
// The first signal noted since the scope began (0: none).
int SignalInScope();
// Runs the living scope's cleanup, once; the process is about to end by a
// signal all the same.
void RunScopeCleanup();

// Each platform's: true while its handlers of the ending signals are in place.
bool EndingSignalsCaught();

}  // namespace textui
