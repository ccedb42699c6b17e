// A small terminal living in a rectangle of the screen: it draws the bytes an
// outside program writes to its pseudo-terminal (text in UTF-8, CR, LF,
// backspace, tab, scrolling) and skips escape sequences, and it encodes keys
// as the bytes a terminal would send for them. It keeps its own copy of the
// rectangle, whose rows scroll by turning a ring, so a program writing
// thousands of lines costs little; Flush copies it to the screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "textui/core/cell.h"
#include "textui/core/key.h"

namespace textui {

class WindowTerminal {
 public:
  // The rectangle (x1,y1)-(x2,y2) in absolute screen coordinates, already
  // cut to the screen (x1 <= x2, y1 <= y2), with what the screen shows
  // there now; the cursor starts at (column, row), moved into it.
  WindowTerminal(int x1, int y1, int x2, int y2, Attr attr, int column, int row);

  // Draws a piece of output into the copy. A UTF-8 character or an escape
  // sequence may be split across pieces.
  void Feed(std::string_view bytes);
  // Copies the rectangle to the toolkit's screen and puts the screen's
  // cursor where the output stands.
  void Flush() const;

 private:
  enum class State { kText, kEscape, kCsi, kString, kStringEscape, kCharset };

  void Control(unsigned char byte);
  void Escape(unsigned char byte);
  void Csi(unsigned char byte);
  void Print(char32_t ch);
  Cell* Row(int row);  // the cells of a row, 0-based inside the rectangle
  void FillRows(int firstRow, int lastRow);
  void FillInRow(int row, int firstColumn, int lastColumn);
  void LineFeed();
  void ScrollUp();
  void EraseInDisplay(int mode);
  void EraseInLine(int mode);
  void MoveTo(int column, int row);
  int Parameter(std::size_t index, int fallback) const;

  int x1_, y1_, width_, height_;
  Attr attr_;
  std::vector<Cell> cells_;  // height_ rows of width_ cells, the top one at topRow_
  int topRow_ = 0;
  int column_, row_;  // 0-based inside the rectangle
  bool wrapPending_ = false;  // the last column was written; the next character starts a new line

  State state_ = State::kText;
  std::string csi_;  // parameter and intermediate bytes of the sequence being read

  char32_t utf8Code_ = 0;
  int utf8Missing_ = 0;  // continuation bytes still expected
  char32_t utf8Least_ = 0;  // the smallest code its length may carry (longer forms are invalid)
};

// The bytes a terminal sends for a key; empty for keys it has none for.
std::string TerminalBytesForKey(Key key);

}  // namespace textui
