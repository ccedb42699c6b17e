// The cell model: the 80 x 25 grid with its cursor. It does no I/O; the
// toolkit's operations change it and a backend shows it.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "textui/screen.h"

namespace textui {

class ScreenBuffer {
 public:
  // 1-based absolute screen coordinates; positions off the screen are ignored (Put) or blank (Get).
  Cell Get(int column, int row) const;
  void Put(int column, int row, Cell cell);
  // Writes text from (column, row) to the right, cut at the screen edge.
  void PutText(int column, int row, std::u32string_view text, Attr attr);
  void Fill(int x1, int y1, int x2, int y2, Cell cell);

  int cursorColumn = 1;
  int cursorRow = 1;
  bool cursorVisible = true;

 private:
  std::array<std::array<Cell, kScreenColumns>, kScreenRows> cells_{};
};

// The toolkit's one screen.
ScreenBuffer& TheScreen();

// UTF-8 <-> code points (invalid bytes become U+FFFD).
std::u32string DecodeUtf8(std::string_view utf8);
std::string EncodeUtf8(std::u32string_view text);

}  // namespace textui
