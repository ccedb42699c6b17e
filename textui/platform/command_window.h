// The platform's part of RunCommandInWindow (runner.h): the command started
// with its output drawn into the window's rectangle and the keys typed
// passed to it. Inside textui/platform only.
#pragma once

#include <string_view>

#include "textui/core/window_terminal.h"
#include "textui/platform/runner.h"
#include "textui/platform/toolkit_state.h"

namespace textui {

// The pace of a running command's window, the same on both platforms.
// Redraws are batched: at most one per this many milliseconds.
inline constexpr int kRedrawIntervalMs = 25;
// How long one turn of the loop waits for keys and output when nothing comes.
inline constexpr int kIdlePollMs = 20;
// Turns without output after the interpreter ended before its window is
// given up (a program it left running in the background may hold the
// terminal's output open).
inline constexpr int kIdleTurnsAfterExit = 10;

// Runs the command on a terminal of the region's size whose output window
// draws, and waits for it; ending signals are passed on to it meanwhile.
CommandRun RunInWindow(std::string_view command, const Region& region, WindowTerminal& window);

}  // namespace textui
