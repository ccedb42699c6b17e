// The text a program's last picture holds above its cursor: what a backend
// whose picture goes away at the end (an alternate screen) writes on the
// screen that comes back, so that the program's last words stay.
#pragma once

#include <string>

#include "textui/core/screen_buffer.h"

namespace textui {

// Every row above the cursor's, then what stands before the cursor on its
// own, each without its trailing blanks, as UTF-8 lines ended by CR LF (the
// last one not ended).
std::string TextAboveCursor(const ScreenBuffer& screen);

}  // namespace textui
