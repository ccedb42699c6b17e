// Starting and stopping the toolkit on a backend, and the keyboard. One
// screen per program, reached through these free functions; a backend
// (terminal, plain lines, or memory for tests) shows it and supplies the keys.
#pragma once

#include <memory>

#include "textui/core/backend.h"
#include "textui/core/key.h"

namespace textui {

enum class ScreenMode {
  kFullScreen,  // needs a terminal of at least 80 x 24 that can place its cursor (list)
  // The same on the terminal's alternate screen (trovex): the screen of
  // before comes back when the toolkit stops, and the text above the cursor
  // is then written on it, so a program's last words stay.
  kAlternateScreen,
  // Plain text lines when standard output is not a terminal (trovexcl). On
  // a terminal, what outside programs write there stays: a window opened
  // over it first scrolls it up out of the window's rows, and closing the
  // window puts the cursor back where the program left it.
  kFullScreenOrPlain,
};

enum class StartResult {
  kStarted,
  kNoTerminal,
  kTerminalTooSmall,
  kDumbTerminal,  // TERM=dumb: a terminal that can't place its cursor (full-screen modes only)
};

// Starts the toolkit on the terminal (or plain lines, as the mode allows).
// On failure nothing is changed; the caller reports it.
StartResult StartToolkit(ScreenMode mode);
// Starts the toolkit on a given backend (tests pass a MemoryBackend).
void StartToolkitOn(std::shared_ptr<Backend> backend);
// Puts the terminal back as it was found; safe to call twice.
void StopToolkit();
// True when the toolkit draws plain lines (no terminal).
bool PlainMode();

// Waits for one keystroke. The mouse's keys are passed over: a click that
// chose a menu item never closes the window it opened.
Key WaitKey();
// Waits for one keystroke or mouse key (a widget that answers the mouse,
// while a MouseReports lives).
Key WaitKeyOrMouse();

// Takes the screen back after an outside program ran on it: the active
// region becomes the whole screen, and the terminal's picture is no longer
// trusted. What the program left stays visible until the toolkit draws over
// it; every cell drawn from now on is sent, changed or not.
void ResetScreenAfterRun();

// Sends what changed to the backend now (the toolkit also does this before
// waiting for a key).
void Refresh();

}  // namespace textui
