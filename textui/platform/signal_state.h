// What the ending signals leave behind, shared by both platforms' handlers
// (terminal_signals.cpp, windows/console_signals.cpp) and kept in
// signal_state.cpp: the signal that came, and the interrupt scope's state.
// Inside textui/platform only.
#pragma once

namespace textui {

// Notes an ending signal that came outside an interrupt scope, for
// PendingSignal. Async-signal-safe.
void NotePendingSignal(int signal);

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
