// A screen cell: a character and a DOS attribute byte, on the toolkit's
// 80 x 25 grid.
#pragma once

#include <cstdint>

namespace textui {

using Attr = std::uint8_t;  // low nibble foreground, high nibble background, bit 7 blink

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;

inline int ScreenColumns() { return kScreenColumns; }
inline int ScreenRows() { return kScreenRows; }

struct Cell {
  char32_t ch = U' ';  // a Unicode code point (code page 437 glyphs as their Unicode characters)
  Attr attr = 0x07;
};

// A place on a screen, 1-based.
struct CursorPlace {
  int column = 1, row = 1;
  friend bool operator==(const CursorPlace&, const CursorPlace&) = default;
};

}  // namespace textui
