/*
 * Builds the text from the screen's cells row by row, after clamping the cursor's position to the
 * screen.
 */
#include "textui/platform/exit_text.h"

#include <algorithm>

#include "textui/core/cp437.h"

namespace textui {

std::string TextAboveCursor(const ScreenBuffer& screen) {
  std::string text;
  const int lastRow = std::clamp(screen.cursorRow, 1, kScreenRows);
  for (int row = 1; row <= lastRow; ++row) {
    const int end = row < lastRow ? kScreenColumns : std::clamp(screen.cursorColumn - 1, 0, kScreenColumns);
    std::u32string line;
    for (int column = 1; column <= end; ++column) line.push_back(VisibleGlyph(screen.Get(column, row).ch));
    // On an all-blank row npos + 1 wraps to 0, so the whole line is erased.
    line.erase(line.find_last_not_of(U' ') + 1);
    text += EncodeUtf8(line);
    if (row < lastRow) text += "\r\n";
  }
  return text;
}

}  // namespace textui
