// Running a command line through the command interpreter named by COMSPEC
// (the bundled doscmd when COMSPEC is unset).
#pragma once

#include <string>
#include <string_view>

#include "textui/core/cell.h"

namespace textui {

// The interpreter's host path.
std::string CommandInterpreter();

// How a command ended.
struct CommandRun {
  int status = 127;    // the interpreter's exit status, 128 + signal when it was killed
  int startError = 0;  // the errno when the interpreter could not be started (status is then 127)
  bool Started() const { return startError == 0; }
};

// Runs the interpreter with "/C" and the command on the real terminal in its
// normal mode and waits. Inside an InterruptScope (textui/terminal_signals.h)
// SIGINT, SIGTERM and SIGHUP are passed on to the interpreter, so that a
// signal sent to this program alone stops the command too before this
// program goes on.
CommandRun RunCommandChecked(std::string_view command);
// The same with the interpreter at the host path given, whatever COMSPEC says.
CommandRun RunCommandChecked(std::string_view command, const std::string& interpreter);
// Its exit status (127 when it could not be started).
int RunCommand(std::string_view command);

// The same on a pseudo-terminal sized to (x1,y1)-(x2,y2): what the command
// writes is drawn into that rectangle in the attribute, from the cursor
// (moved into it), scrolling, not cleared first; keys typed meanwhile are
// passed to it. Inside an InterruptScope SIGINT is passed on too.
CommandRun RunCommandInWindowChecked(std::string_view command, int x1, int y1, int x2, int y2, Attr attr);
int RunCommandInWindow(std::string_view command, int x1, int y1, int x2, int y2, Attr attr);

}  // namespace textui
