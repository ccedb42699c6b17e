// Running a command line through the command interpreter named by COMSPEC
// (the bundled doscmd beside the program when COMSPEC is unset).
#pragma once

#include <string>
#include <string_view>

#include "textui/screen.h"

namespace textui {

// The interpreter's host path.
std::string CommandInterpreter();

// Runs the interpreter with "/C" and the command on the real terminal in its
// normal mode and waits. Returns the interpreter's exit status (128 + signal
// when it was killed, 127 when it could not be started).
int RunCommand(std::string_view command);

// The same on a pseudo-terminal sized to (x1,y1)-(x2,y2): what the command
// writes is drawn into that rectangle in the attribute, from the cursor
// (moved into it), scrolling, not cleared first; keys typed meanwhile are
// passed to it.
int RunCommandInWindow(std::string_view command, int x1, int y1, int x2, int y2, Attr attr);

}  // namespace textui
