// The terminal backend: draws the cell model on the controlling terminal
// (/dev/tty) and reads its keys in raw mode.
#pragma once

#include <memory>

#include "textui/core/backend.h"
#include "textui/platform/toolkit.h"

namespace textui {

// Opens the terminal and takes it over; on failure returns null with
// nothing changed and result says why (kNoTerminal, kTerminalTooSmall).
// keepsOutsideOutput: what outside programs write on the terminal is to
// stay, and a window opened over it moves it up out of the way first.
std::shared_ptr<Backend> OpenTerminalBackend(StartResult& result, bool keepsOutsideOutput);

}  // namespace textui
