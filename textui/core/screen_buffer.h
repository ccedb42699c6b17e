// The cell model: the 80 x 25 grid with its cursor. It does no I/O; the
// toolkit's operations change it and a backend shows it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "textui/core/cell.h"

namespace textui {

class ScreenBuffer {
 public:
  // 1-based absolute screen coordinates; positions off the screen are ignored (Put) or blank (Get).
  Cell Get(int column, int row) const;
  void Put(int column, int row, Cell cell);
  // Writes text from (column, row) to the right, cut at the screen edge.
  void PutText(int column, int row, std::u32string_view text, Attr attr);
  void Fill(int x1, int y1, int x2, int y2, Cell cell);
  // Moves the rows of the rectangle up by one and blanks its last row with blank.
  void ScrollUp(int x1, int y1, int x2, int y2, Cell blank);
  // Every cell blank in attribute 0x07, the cursor home and shown.
  void Reset();

  // Damage: every write stamps its cells with a new, ever larger number, so
  // a backend can tell which cells were drawn after a moment it noted
  // (Stamp() then), whether or not their content changed.
  std::uint64_t Stamp() const { return stamp_; }
  std::uint64_t CellStamp(int column, int row) const;  // 0 for positions off the screen
  std::uint64_t RowStamp(int row) const;               // the newest stamp of the row

  int cursorColumn = 1;
  int cursorRow = 1;
  bool cursorVisible = true;

 private:
  void Touch(int column, int row);

  std::array<std::array<Cell, kScreenColumns>, kScreenRows> cells_{};
  std::array<std::array<std::uint64_t, kScreenColumns>, kScreenRows> cellStamps_{};
  std::array<std::uint64_t, kScreenRows> rowStamps_{};
  std::uint64_t stamp_ = 0;
};

// The toolkit's one screen.
ScreenBuffer& TheScreen();

// UTF-8 <-> code points (invalid bytes become U+FFFD).
std::u32string DecodeUtf8(std::string_view utf8);
std::string EncodeUtf8(std::u32string_view text);

}  // namespace textui
