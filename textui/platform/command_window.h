// The platform's part of RunCommandInWindow (runner.h): the command started
// with its output drawn into the window's rectangle and the keys typed
// passed to it. Inside textui/platform only.
#pragma once

#include <string_view>

#include "textui/core/window_terminal.h"
#include "textui/platform/runner.h"
#include "textui/platform/toolkit_state.h"

namespace textui {

// Runs the command on a terminal of the region's size whose output window
// draws, and waits for it; ending signals are passed on to it meanwhile.
CommandRun RunInWindow(std::string_view command, const Region& region, WindowTerminal& window);

}  // namespace textui
