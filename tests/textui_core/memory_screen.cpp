// The memory-backend fixture.
#include "tests/textui_core/memory_screen.h"

#include "textui/core/screen_buffer.h"

namespace textuitest {

using namespace textui;

// The loop runs over this picture's cells, so the other must hold at least as many. Pictures made
// by Shown do, as each has one cell for every screen position.
bool MemoryScreenTest::Picture::operator==(const Picture& other) const {
  if (cursorColumn != other.cursorColumn || cursorRow != other.cursorRow) return false;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (cells[i].ch != other.cells[i].ch || cells[i].attr != other.cells[i].attr) return false;
  }
  return true;
}

MemoryScreenTest::Picture MemoryScreenTest::Shown() {
  Refresh();
  Picture picture{{}, memory->CursorColumn(), memory->CursorRow()};
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) picture.cells.push_back(memory->CellAt(column, row));
  }
  return picture;
}

void MemoryScreenTest::FillWithPattern() {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      // The glyph repeats every 90 cells and the attribute every 256, so the same pair returns
      // only after 11520 cells. Content put back one column or row off therefore differs from what
      // was there.
      const int n = row * kScreenColumns + column;
      TheScreen().Put(column, row, Cell{static_cast<char32_t>(U'!' + n % 90), static_cast<Attr>(n % 256)});
    }
  }
}

// Refreshes first, so drawing still waiting in the buffer is included. The range must stay within
// the row.
std::string MemoryScreenTest::Text(int column, int row, int length) {
  Refresh();
  std::u32string text;
  for (int i = 0; i < length; ++i) text.push_back(memory->CellAt(column + i, row).ch);
  return EncodeUtf8(text);
}

}  // namespace textuitest
