// The terminal backend: draws the cell model on the controlling terminal
// (/dev/tty) and reads its keys in raw mode; on Windows, on the console
// (textui/platform/windows/console_backend.cpp).
#pragma once

#include <memory>

#include "textui/core/backend.h"
#include "textui/platform/toolkit.h"

namespace textui {

// How a program uses the terminal.
struct TerminalUse {
  // What outside programs write on the terminal is to stay, and a window
  // opened over it moves it up out of the way first.
  bool keepsOutsideOutput = false;
  // The picture goes on the terminal's alternate screen, so the screen of
  // before (the shell's) comes back at the end; the text the program wrote
  // last is then written there (Backend::End).
  bool alternateScreen = false;
};

// True when standard output goes to the terminal (the console on Windows)
// rather than to a file or a pipe.
bool StandardOutputIsTerminal();

// Opens the terminal and takes it over; on failure returns null with
// nothing changed and result says why (kNoTerminal, kTerminalTooSmall).
// The colours are the monochrome attributes when NO_COLOR is set and not
// empty, else 24-bit when COLORTERM says the terminal has them.
std::shared_ptr<Backend> OpenTerminalBackend(StartResult& result, const TerminalUse& use);

}  // namespace textui
