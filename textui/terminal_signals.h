// SIGINT, SIGTERM and SIGHUP while the toolkit owns the terminal, and
// SIGWINCH (the terminal changed its size). The handlers only note the
// signal and write a byte to a self-pipe; the terminal backend notices it
// when it next waits or draws: it puts the terminal back and raises an
// ending signal again, and repaints after a resize.
#pragma once

namespace textui {

// Installs the handlers (keeping the ones before); false when the self-pipe
// can't be made.
bool CatchEndingSignals();
// Puts back the handlers of before.
void ReleaseEndingSignals();

// The read end of the self-pipe: readable once a signal came.
int SignalWakeFd();
// The signal that came (0: none).
int PendingSignal();
// Forgets a signal that came (and empties the self-pipe).
void ClearPendingSignal();

// Notes SIGWINCH from now on; false when the self-pipe can't be made.
bool CatchResizes();
void ReleaseResizes();
// True once after each resize (and empties the self-pipe).
bool TakeResize();

// Ends the process by the signal: its default action, raised again.
[[noreturn]] void DieBySignal(int signal);

}  // namespace textui
