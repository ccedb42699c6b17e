// Framed windows on a stack, and saved screen blocks.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "textui/core/cell.h"

namespace textui {

// Opens a window whose frame has the corners (x1,y1)-(x2,y2): saves what it
// covers, draws the frame "╒╕╘╛═│" in the frame attribute, writes the header
// on the top frame row from column x1 + (x2 - x1 + 1 - length) div 2 in the
// header attribute, clears the inside to the window attribute, and makes the
// inside the active region with that attribute as text attribute. False,
// with nothing shown, when it can't be made.
bool OpenFramedWindow(int x1, int y1, int x2, int y2, Attr windowAttr, Attr frameAttr, Attr headerAttr,
                      std::string_view header);

// Writes text at (row, column) of the top window's inside (the whole screen
// when none is open), cut at its right edge.
void WriteInWindow(std::string_view utf8, int row, int column, Attr attr);

// Removes the top window: puts back what it covered and the active region,
// text attribute and cursor of before.
void CloseTopWindow();

// Number of windows open.
int OpenWindowCount();

// A saved rectangle of cells. Released when the owner lets it go, whether or
// not it was put back.
class ScreenBlock {
 public:
  std::vector<Cell> cells;  // row by row
};
using ScreenBlockPtr = std::unique_ptr<ScreenBlock>;

// Copies the cells of (x1,y1)-(x2,y2) into a new block; false when memory runs short.
bool SaveScreenBlock(int x1, int y1, int x2, int y2, ScreenBlockPtr& block);
// Copies them back and releases the block (nothing happens for an empty pointer).
void RestoreScreenBlock(int x1, int y1, int x2, int y2, ScreenBlockPtr& block);

}  // namespace textui
