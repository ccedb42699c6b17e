// The cell grid, its damage stamps and the one screen of the toolkit.
#include "textui/core/screen_buffer.h"

#include <algorithm>

namespace textui {

namespace {

// Keeps a grid of character cells and stamps each write with a rising number, so a reader can find
// what was drawn since a moment it noted. PutText, Fill, ScrollUp and Reset all write through Put,
// which drops positions off the screen and then calls Touch. Moving the cursor sets plain fields
// and leaves no stamp.
bool OnScreen(int column, int row) {
  return column >= 1 && column <= kScreenColumns && row >= 1 && row <= kScreenRows;
}

}  // namespace

Cell ScreenBuffer::Get(int column, int row) const {
  if (!OnScreen(column, row)) return Cell{};
  return cells_[row - 1][column - 1];
}

void ScreenBuffer::Put(int column, int row, Cell cell) {
  if (!OnScreen(column, row)) return;
  cells_[row - 1][column - 1] = cell;
  Touch(column, row);
}

void ScreenBuffer::PutText(int column, int row, std::u32string_view text, Attr attr) {
  for (char32_t ch : text) {
    // Only the right edge ends the loop; characters left of column 1 are dropped by Put but still
    // advance, so text put at column -1 shows from its third character.
    if (column > kScreenColumns) break;
    Put(column++, row, Cell{ch, attr});
  }
}

void ScreenBuffer::Fill(int x1, int y1, int x2, int y2, Cell cell) {
  for (int row = std::max(y1, 1); row <= std::min(y2, kScreenRows); ++row) {
    for (int column = std::max(x1, 1); column <= std::min(x2, kScreenColumns); ++column) Put(column, row, cell);
  }
}

void ScreenBuffer::ScrollUp(int x1, int y1, int x2, int y2, Cell blank) {
  x1 = std::max(x1, 1);
  y1 = std::max(y1, 1);
  x2 = std::min(x2, kScreenColumns);
  y2 = std::min(y2, kScreenRows);
  // Top to bottom, so each row is read before it is overwritten.
  for (int row = y1; row < y2; ++row) {
    for (int column = x1; column <= x2; ++column) Put(column, row, Get(column, row + 1));
  }
  Fill(x1, y2, x2, y2, blank);
}

void ScreenBuffer::Reset() {
  Fill(1, 1, kScreenColumns, kScreenRows, Cell{});
  cursorColumn = 1;
  cursorRow = 1;
  cursorVisible = true;
}

std::uint64_t ScreenBuffer::CellStamp(int column, int row) const {
  return OnScreen(column, row) ? cellStamps_[row - 1][column - 1] : 0;
}

std::uint64_t ScreenBuffer::RowStamp(int row) const {
  return row >= 1 && row <= kScreenRows ? rowStamps_[row - 1] : 0;
}

// Indexes unchecked: the caller must have tested the position. The first write gets stamp 1, which
// leaves 0 for cells never written.
void ScreenBuffer::Touch(int column, int row) {
  ++stamp_;
  cellStamps_[row - 1][column - 1] = stamp_;
  rowStamps_[row - 1] = stamp_;
}

ScreenBuffer& TheScreen() {
  static ScreenBuffer screen;
  return screen;
}

}  // namespace textui
