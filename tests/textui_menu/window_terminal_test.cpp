// The small terminal that draws a command's output into a rectangle: a table
// of byte streams and the rows they leave.
#include "textui/core/window_terminal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/textui/memory_screen.h"

namespace {

// A 6 x 3 rectangle at (11,5)-(16,7), filled with dots before each case.
constexpr int kX1 = 11, kY1 = 5, kX2 = 16, kY2 = 7;

// One stream and the picture it must leave. Each expected row has exactly six characters, where a
// dot is a cell never touched and a space is one that was erased or scrolled in.
struct OutputCase {
  const char* what;
  std::vector<std::string> pieces;  // fed one after another, to split sequences
  std::vector<std::string> rows;    // the three rows afterwards
  int cursorColumn, cursorRow;      // 1-based inside the rectangle
};

// Takes the memory screen from the fixture and one table entry as its parameter, so every case
// starts on a new screen.
class WindowTerminalTest : public textuitest::MemoryScreenTest, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(WindowTerminalTest, DrawsTheRowsAndPlacesTheCursor) {
  const OutputCase& c = GetParam();
  // Dots rather than blanks, so that a cell the terminal cleared can be told from one it left
  // alone.
  textui::TheScreen().Fill(1, 1, 80, 25, textui::Cell{U'.', 0x07});
  textui::WindowTerminal window(kX1, kY1, kX2, kY2, 0x1E, kX1, kY1);
  // All pieces go to the same terminal object, which has to carry a half-read character or escape
  // sequence over from one call to the next.
  for (const std::string& piece : c.pieces) window.Feed(piece);
  window.Flush();
  textui::Refresh();
  for (int row = 0; row < 3; ++row) {
    std::u32string text;
    // Collected as code points, so that a box character or a replacement character counts as one
    // cell when the row is compared.
    for (int column = kX1; column <= kX2; ++column) text.push_back(memory->CellAt(column, kY1 + row).ch);
    EXPECT_EQ(textui::EncodeUtf8(text), c.rows[row]) << c.what << ", row " << row + 1;
  }
  // Nothing spills out of the rectangle.
  EXPECT_EQ(memory->CellAt(kX1 - 1, kY1).ch, U'.') << c.what;
  // These checks sample one neighbour on the left, right and lower sides; the fuzz target compares
  // every cell outside its rectangle.
  EXPECT_EQ(memory->CellAt(kX2 + 1, kY2).ch, U'.') << c.what;
  EXPECT_EQ(memory->CellAt(kX1, kY2 + 1).ch, U'.') << c.what;
  // Turns screen positions into positions in the rectangle: screen column 11 becomes 1 and column
  // 16 becomes 6.
  EXPECT_EQ(memory->CursorColumn() - kX1 + 1, c.cursorColumn) << c.what;
  EXPECT_EQ(memory->CursorRow() - kY1 + 1, c.cursorRow) << c.what;
}

// After a full row the cursor waits on column 6, so "abcdef", CR LF, "g" puts g on row 2 and not
// row 3. In "scrolling", 4 and 5 each push the rows up once; 3 was written over dots and keeps
// them, while 4 and 5 stand on fresh blank rows. The tab moves over dots without erasing and stops
// at the right edge. The surrogate bytes ED A0 80 count as one bad character, and a cursor
// position of 99;99 is held to row 3, column 6. The literal "\xFF" "a" is split because the hex
// escape would otherwise swallow the a.
INSTANTIATE_TEST_SUITE_P(
    Output, WindowTerminalTest,
    ::testing::Values(
        OutputCase{"text over what was there", {"ab"}, {"ab....", "......", "......"}, 3, 1},
        OutputCase{"CR LF", {"ab\r\ncd"}, {"ab....", "cd....", "......"}, 3, 2},
        OutputCase{"LF alone keeps the column", {"ab\ncd"}, {"ab....", "..cd..", "......"}, 5, 2},
        OutputCase{"carriage return overwrites", {"abc\rX"}, {"Xbc...", "......", "......"}, 2, 1},
        OutputCase{"backspace", {"abc\b\bX"}, {"aXc...", "......", "......"}, 3, 1},
        OutputCase{"backspace stops at the left edge", {"\b\bX"}, {"X.....", "......", "......"}, 2, 1},
        OutputCase{"tab", {"a\tb"}, {"a....b", "......", "......"}, 6, 1},
        OutputCase{"a full row wraps only when more comes", {"abcdef"}, {"abcdef", "......", "......"}, 6, 1},
        OutputCase{"full row then CR LF", {"abcdef\r\ng"}, {"abcdef", "g.....", "......"}, 2, 2},
        OutputCase{"long line wraps", {"abcdefgh"}, {"abcdef", "gh....", "......"}, 3, 2},
        OutputCase{"scrolling", {"1\r\n2\r\n3\r\n4\r\n5"}, {"3.....", "4     ", "5     "}, 2, 3},
        OutputCase{"scrolling many times", {std::string(200, '\n') + "z"}, {"      ", "      ", "z     "}, 2, 3},
        OutputCase{"UTF-8", {"é╔€"}, {"é╔€...", "......", "......"}, 4, 1},
        OutputCase{"UTF-8 split across pieces", {"\xC3", "\xA9", "\xE2\x95", "\x94"}, {"é╔....", "......", "......"}, 3, 1},
        OutputCase{"bad UTF-8 is one replacement each", {"\xFF" "a\xC3" "b\xED\xA0\x80"}, {"�a�b�.", "......", "......"}, 6, 1},
        OutputCase{"colour sequences are skipped", {"\x1b[1;31mred\x1b[0m"}, {"red...", "......", "......"}, 4, 1},
        OutputCase{"a sequence split across pieces", {"a\x1b", "[3", "2mb"}, {"ab....", "......", "......"}, 3, 1},
        OutputCase{"title string skipped", {"\x1b]0;title\x07ok", "\x1b]2;x\x1b\\!"}, {"ok!...", "......", "......"}, 4, 1},
        OutputCase{"clear screen and home", {"abc\r\nd\x1b[H\x1b[2J"}, {"      ", "      ", "      "}, 1, 1},
        OutputCase{"cursor position is kept inside", {"\x1b[2;3Hx\x1b[99;99Hy"}, {"......", "..x...", ".....y"}, 6, 3},
        OutputCase{"erase to end of line", {"abcd\r\x1b[2C\x1b[K"}, {"ab    ", "......", "......"}, 3, 1},
        OutputCase{"private modes ignored", {"\x1b[?25l\x1b[?1049hA"}, {"A.....", "......", "......"}, 2, 1}));

}  // namespace
