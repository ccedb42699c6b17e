// How a cell of the screen model shows on a Windows console: the DOS
// attribute byte as the console's attribute word, the character as the one
// UTF-16 unit a console cell holds.
#pragma once

#include <windows.h>

#include "textui/core/cell.h"

namespace textui {

// The console's attribute bits are the CGA ones (FOREGROUND_BLUE is 1,
// BACKGROUND_INTENSITY 0x80), so colours map bit for bit. Bit 7 is blink
// on a DOS screen, which a console can't show: it is dropped, keeping the
// background colour the program chose instead of a brighter one. With
// monochrome (NO_COLOR) the attribute first becomes the plain, bright or
// reverse one that stands for it.
WORD ConsoleAttributes(Attr attr, bool monochrome);

// The cell as the console shows it: control characters as their code page
// 437 glyphs, a character beyond the 16-bit range (a console cell holds one
// UTF-16 unit) as U+FFFD.
CHAR_INFO ConsoleCell(const Cell& cell, bool monochrome);

}  // namespace textui
