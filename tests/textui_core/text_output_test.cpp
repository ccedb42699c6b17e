// Plain text output, ClearScreen and the cursor on the memory backend.
#include "tests/textui/memory_screen.h"
#include "textui/core/screen_buffer.h"
#include "textui/widgets/text_output.h"
#include "textui/widgets/window.h"

namespace {

using namespace textui;
using textuitest::MemoryScreenTest;

using TextOutputTest = MemoryScreenTest;

// Checks plain text output through the public calls: each test writes text, clears or moves the
// cursor, then compares the memory backend with exact cells, attributes and positions. Cursor
// positions count from 1 inside the active region, which is the inside of an open framed window
// and otherwise the whole screen. ClearScreen, scrolling and GotoXY all work within that region.
// Cells read straight from the backend need a Refresh first, as the drawing calls work on the
// screen buffer.
TEST_F(TextOutputTest, ClearScreenBlanksOnlyTheActiveRegion) {
  FillWithPattern();
  ASSERT_TRUE(OpenFramedWindow(20, 8, 60, 12, 0x2F, 0x2F, 0x78, "w"));
  // Picture cells are numbered from 0 row by row, so row 8, column 20 is 7 * 80 + 19: the top left
  // corner of the frame.
  const Cell frame = Shown().cells[7 * 80 + 19];
  SetTextAttribute(0x1F);
  WriteText("text");
  ClearScreen();
  Refresh();
  EXPECT_EQ(memory->CellAt(20, 8).ch, frame.ch);
  for (int row = 9; row <= 11; ++row) {
    for (int column = 21; column <= 59; ++column) {
      EXPECT_EQ(memory->CellAt(column, row).ch, U' ');
      EXPECT_EQ(memory->CellAt(column, row).attr, 0x1F);
    }
  }
  EXPECT_NE(memory->CellAt(19, 9).ch, U' ') << "outside the window stays";
  EXPECT_EQ(memory->CursorColumn(), 21);
  EXPECT_EQ(memory->CursorRow(), 9);

  CloseTopWindow();
  ClearScreen();  // no window: the whole screen, in the text attribute of before (0x07)
  const auto shown = Shown();
  for (const Cell& cell : shown.cells) {
    ASSERT_EQ(cell.ch, U' ');
    ASSERT_EQ(cell.attr, 0x07);
  }
  EXPECT_EQ(shown.cursorColumn, 1);
  EXPECT_EQ(shown.cursorRow, 1);
}

TEST_F(TextOutputTest, LinesScrollUpInsideTheWindow) {
  FillWithPattern();
  const auto before = Shown();
  ASSERT_TRUE(OpenFramedWindow(10, 5, 30, 9, 0x1E, 0x1E, 0x1F, ""));  // inside: 19 x 3
  SetTextAttribute(0x1B);
  WriteLine("one");
  WriteLine("two");
  // Ending this line on the third inside row scrolls "one" away. The next text fills all 19
  // columns with "four is longer than", wraps, and scrolls "two" away as well.
  WriteLine("three");
  WriteText("four is longer than the window");
  EXPECT_EQ(Text(11, 6, 19), "three              ");
  EXPECT_EQ(Text(11, 7, 19), "four is longer than");
  EXPECT_EQ(Text(11, 8, 19), " the window        ");
  EXPECT_EQ(memory->CellAt(11, 8).attr, 0x1B);
  EXPECT_EQ(memory->CellAt(29, 8).attr, 0x1B) << "the row scrolled in is blank in the text attribute";
  EXPECT_EQ(WhereX(), 12);
  EXPECT_EQ(WhereY(), 3);
  EXPECT_EQ(Text(10, 5, 3), "╒══") << "the frame does not scroll";
  EXPECT_EQ(Text(10, 9, 3), "╘══");
  const auto now = Shown();
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      if (column >= 10 && column <= 30 && row >= 5 && row <= 9) continue;
      const std::size_t at = (row - 1) * 80 + (column - 1);
      ASSERT_EQ(now.cells[at].ch, before.cells[at].ch) << "outside the window at " << column << "," << row;
    }
  }
}

TEST_F(TextOutputTest, WholeScreenScrollsWhenTheLastRowEnds) {
  for (int line = 1; line <= 26; ++line) WriteLine("line " + std::to_string(line));
  EXPECT_EQ(Text(1, 1, 7), "line 3 ");
  EXPECT_EQ(Text(1, 24, 7), "line 26");
  EXPECT_EQ(Text(1, 25, 7), "       ");
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 25);
}

TEST_F(TextOutputTest, ControlCharactersOfTheText) {
  EXPECT_EQ(TextAttribute(), 0x07) << "the first text attribute";
  WriteText("abc\rX");    // CR: back to the first column
  // The line feed also returns to column 1: X left the cursor in column 2, yet "aY" starts the
  // row.
  WriteText("\nab\bY");   // BS: one column back
  WriteText("\n\x01\x7F");  // other control characters show as their glyphs
  EXPECT_EQ(Text(1, 1, 3), "Xbc");
  EXPECT_EQ(Text(1, 2, 2), "aY");
  EXPECT_EQ(Text(1, 3, 2), "☺⌂");
}

TEST_F(TextOutputTest, GotoXYCountsInsideTheActiveRegion) {
  ASSERT_TRUE(OpenFramedWindow(20, 8, 60, 12, 0x2F, 0x2F, 0x78, "w"));
  GotoXY(5, 2);
  EXPECT_EQ(WhereX(), 5);
  EXPECT_EQ(WhereY(), 2);
  Refresh();
  EXPECT_EQ(memory->CursorColumn(), 25);
  EXPECT_EQ(memory->CursorRow(), 10);
  // The inside is 39 columns by 3 rows, so 40, row 4 and column 0 each fall just outside.
  GotoXY(40, 1);  // past the inside: ignored
  GotoXY(1, 4);
  GotoXY(0, 1);
  EXPECT_EQ(WhereX(), 5);
  EXPECT_EQ(WhereY(), 2);

  ResetScreenAfterRun();  // the active region becomes the whole screen
  GotoXY(1, 25);
  EXPECT_EQ(WhereY(), 25);
  WriteText("bottom");
  EXPECT_EQ(Text(1, 25, 6), "bottom");
}

}  // namespace
