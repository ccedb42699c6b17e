// What the console backend waits on beside the console's input: the event
// the console control handler sets when Ctrl+Break, Ctrl+C (where the
// console still treats it as a signal) or the console's closing came. It
// stands for the self-pipe of terminal_signals.h on this platform.
#pragma once

#include <windows.h>

namespace textui {

// Set once a control event came; TakeWakeUps resets it.
HANDLE SignalWakeEvent();

}  // namespace textui
