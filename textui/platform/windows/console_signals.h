// What the console backend waits on beside the console's input: the event
// the console control handler sets when Ctrl+Break, Ctrl+C (where the
// console still treats it as a signal) or the console's closing came. It
// stands for the self-pipe of terminal_signals.h on this platform.
#pragma once

#include <windows.h>

namespace textui {

// Set once a control event came; TakeWakeUps resets it.
HANDLE SignalWakeEvent();

// While a command runs in a window, on a console of its own that gets no
// event from ours: inside an InterruptScope the ending signals that come
// stop every process of its job (StopJob). StopForwarding ends that.
void ForwardEndingSignalsToJob(HANDLE job);
// Stops the job's processes as the signal would: their status is 128 + it.
void StopJob(HANDLE job, int signal);

}  // namespace textui
