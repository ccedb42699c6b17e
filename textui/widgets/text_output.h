// Plain text output at the cursor in the active region (the inside of the
// top window, or the whole screen when none is open), in the text attribute.
#pragma once

#include <string_view>

#include "textui/core/cell.h"

namespace textui {

Attr TextAttribute();
void SetTextAttribute(Attr attr);

// Blanks the active region in the text attribute and puts the cursor at its
// top-left corner.
void ClearScreen();

// "\n" ends a line, the active region scrolls up when the cursor passes its
// last row.
void WriteText(std::string_view utf8);
void WriteLine(std::string_view utf8);

// The cursor, 1-based, relative to the active region.
void GotoXY(int column, int row);
int WhereX();
int WhereY();

}  // namespace textui
