// Framed windows and screen blocks on the memory backend, cell by cell.
#include "textui/widgets/window.h"

#include "tests/textui/memory_screen.h"
#include "textui/core/screen_buffer.h"
#include "textui/widgets/text_output.h"

namespace {

using namespace textui;
using textuitest::MemoryScreenTest;

// Checks framed windows and saved screen blocks by comparing the memory backend with exact glyphs,
// attributes and cursor positions. Opening a window makes its inside the active region and covers
// what lay below; closing the top one puts back the cells, the text attribute and the cursor of
// before, so nested windows come off in reverse order. Saved blocks work on their own, through a
// pointer that is emptied once the block is restored. Several tests start from a filled pattern,
// so that a stray write shows up.
std::string Repeat(const char* glyph, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += glyph;
  return text;
}

using WindowTest = MemoryScreenTest;

TEST_F(WindowTest, MessageWindowFrameHeaderAndAttributesCellByCell) {
  ASSERT_TRUE(OpenFramedWindow(10, 11, 70, 13, 0x4E, 0x4E, 0x4F, "**ERROR**"));
  // The 54 characters cover columns 11 to 64, leading blanks included, so those blanks take 0x4F
  // too. WriteInWindow leaves the cursor alone: it is still at 1,1 below.
  WriteInWindow("     Sub-Directory Not Found.  Hit any key to continue", 1, 1, 0x4F);
  // The header starts at 10 + (70 - 10 + 1 - 9) div 2 = 36.
  EXPECT_EQ(Text(10, 11, 61), "╒" + Repeat("═", 25) + "**ERROR**" + Repeat("═", 25) + "╕");
  EXPECT_EQ(Text(10, 12, 61), "│     Sub-Directory Not Found.  Hit any key to continue     │");
  EXPECT_EQ(Text(10, 13, 61), "╘" + Repeat("═", 59) + "╛");
  for (int column = 10; column <= 70; ++column) {
    const bool header = column >= 36 && column <= 44;
    EXPECT_EQ(memory->CellAt(column, 11).attr, header ? 0x4F : 0x4E) << "top row, column " << column;
    EXPECT_EQ(memory->CellAt(column, 13).attr, 0x4E) << "bottom row, column " << column;
    const bool text = column >= 11 && column <= 64;
    EXPECT_EQ(memory->CellAt(column, 12).attr, text ? 0x4F : 0x4E) << "row 12, column " << column;
  }
  EXPECT_EQ(memory->CellAt(9, 12).attr, 0x07) << "nothing drawn outside the frame";
  EXPECT_EQ(memory->CellAt(71, 12).attr, 0x07);
  // The inside is the active region, in the window attribute.
  EXPECT_EQ(TextAttribute(), 0x4E);
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 1);
  EXPECT_EQ(memory->CursorColumn(), 11);
  EXPECT_EQ(memory->CursorRow(), 12);
}

TEST_F(WindowTest, HeaderStartsAtTheCentringColumnAndStaysOnTheFrame) {
  struct Case {
    int x1, x2;
    const char* header;
    int start;  // x1 + (x2 - x1 + 1 - length) div 2
  };
  // The last header has 30 characters for 10 columns: 30 + (10 - 30) / 2 = 20, so its first ten
  // fall left of the window and columns 30 to 39 show "ider than ", over both corners.
  const Case cases[] = {
      {10, 70, "**ERROR**", 36},
      {5, 75, "*** .DRS File Exists ***", 28},
      {20, 60, "Which Sub-Directory do you wish to ZIP?", 21},
      {20, 60, "", 40},
      {30, 39, "a header wider than the window", 20},
  };
  for (const Case& c : cases) {
    // Each case starts the toolkit afresh, because the windows are not closed and the cells
    // outside must have the attribute 0x07.
    StartToolkitOn(memory->AsBackend());
    ASSERT_TRUE(OpenFramedWindow(c.x1, 5, c.x2, 8, 0x1E, 0x1E, 0x1F, c.header)) << c.header;
    Refresh();
    const std::u32string header = DecodeUtf8(c.header);
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell cell = memory->CellAt(column, 5);
      const int at = column - c.start;
      const bool inHeader = column >= c.x1 && column <= c.x2 && at >= 0 && at < static_cast<int>(header.size());
      if (inHeader) {
        EXPECT_EQ(cell.ch, header[at]) << c.header << " column " << column;
        EXPECT_EQ(cell.attr, 0x1F) << c.header << " column " << column;
      } else if (column < c.x1 || column > c.x2) {
        EXPECT_EQ(cell.attr, 0x07) << c.header << ": written outside the window at column " << column;
      } else {
        EXPECT_EQ(cell.attr, 0x1E) << c.header << " column " << column;
      }
    }
  }
}

TEST_F(WindowTest, WriteInWindowIsCutAtTheRightEdgeOfTheInside) {
  ASSERT_TRUE(OpenFramedWindow(5, 12, 75, 15, 0x1E, 0x1E, 0x1F, "x"));
  // Only 10 of the 80 characters fit, in columns 65 to 74. The rest is dropped: it neither covers
  // the frame at column 75 nor wraps to the next row.
  WriteInWindow(std::string(80, 'x'), 2, 60, 0x1F);  // inside columns 6..74; 60 is column 65
  WriteInWindow("never shown", 3, 1, 0x1F);            // below the two inside rows
  // Rows 0 and 3 would land on the top and bottom frame lines, which is why both lines are
  // compared below.
  WriteInWindow("never shown", 0, 1, 0x1F);
  EXPECT_EQ(Text(64, 14, 12), " xxxxxxxxxx│");
  EXPECT_EQ(memory->CellAt(75, 14).attr, 0x1E);
  EXPECT_EQ(Text(5, 15, 3), "╘══");
  EXPECT_EQ(Text(5, 12, 3), "╒══");
  EXPECT_EQ(Text(1, 16, 20), std::string(20, ' '));
}

TEST_F(WindowTest, NestedWindowsPutBackExactlyWhatTheyCovered) {
  FillWithPattern();
  SetTextAttribute(0x3A);
  GotoXY(7, 9);
  const auto before = Shown();

  ASSERT_TRUE(OpenFramedWindow(5, 5, 50, 15, 0x2F, 0x2F, 0x78, "outer"));
  WriteText("outer text");
  const auto withOuter = Shown();
  // The inner window overlaps the outer one in columns 30 to 50 and rows 10 to 15, so closing it
  // has to bring back parts of the outer frame and inside as well as the pattern.
  ASSERT_TRUE(OpenFramedWindow(30, 10, 78, 22, 0x4E, 0x4E, 0x4F, "inner"));
  WriteText("inner text that runs on\nand on");
  EXPECT_EQ(OpenWindowCount(), 2);
  EXPECT_EQ(TextAttribute(), 0x4E);

  CloseTopWindow();
  EXPECT_TRUE(Shown() == withOuter) << "closing the inner window leaves the outer one as it was";
  EXPECT_EQ(TextAttribute(), 0x2F);
  EXPECT_EQ(WhereX(), 11);
  EXPECT_EQ(WhereY(), 1);
  CloseTopWindow();
  EXPECT_TRUE(Shown() == before);
  EXPECT_EQ(TextAttribute(), 0x3A);
  EXPECT_EQ(WhereX(), 7);
  EXPECT_EQ(WhereY(), 9);
  EXPECT_EQ(OpenWindowCount(), 0);
  CloseTopWindow();  // none open: nothing happens
  EXPECT_TRUE(Shown() == before);
}

TEST_F(WindowTest, WindowThatCannotBeMadeShowsNothing) {
  FillWithPattern();
  const auto before = Shown();
  // This fails one allocation, used up by the first call. The three calls after it are refused for
  // their corners: column 0, column 81, and columns 20 to 21 with no column between the frame
  // lines.
  memory->FailNextAllocation();
  EXPECT_FALSE(OpenFramedWindow(20, 8, 60, 10, 0x2F, 0x2F, 0x78, "header"));
  EXPECT_FALSE(OpenFramedWindow(0, 8, 60, 10, 0x2F, 0x2F, 0x78, "off the screen"));
  EXPECT_FALSE(OpenFramedWindow(20, 8, 81, 10, 0x2F, 0x2F, 0x78, "off the screen"));
  EXPECT_FALSE(OpenFramedWindow(20, 8, 21, 10, 0x2F, 0x2F, 0x78, "no inside"));
  EXPECT_TRUE(Shown() == before);
  EXPECT_EQ(OpenWindowCount(), 0);
  EXPECT_EQ(TextAttribute(), 0x07);
  EXPECT_TRUE(OpenFramedWindow(20, 8, 60, 10, 0x2F, 0x2F, 0x78, "header")) << "the failure was for once only";
}

TEST_F(WindowTest, ScreenBlockIsRestoredExactlyAndReleased) {
  FillWithPattern();
  const auto before = Shown();
  ScreenBlockPtr lower;
  ScreenBlockPtr whole;
  ASSERT_TRUE(SaveScreenBlock(1, 12, 80, 24, lower));
  ASSERT_TRUE(SaveScreenBlock(1, 1, ScreenColumns(), ScreenRows(), whole));
  // Both blocks are saved before this fill. Restoring the lower one brings back rows 12 to 24
  // only, so rows 1 to 11 and 25 keep the fill until the whole block is restored.
  TheScreen().Fill(1, 1, 80, 25, Cell{U'#', 0x70});
  RestoreScreenBlock(1, 12, 80, 24, lower);
  EXPECT_EQ(lower, nullptr);
  // The cells below are read straight from the backend, so the buffer has to be sent there first.
  Refresh();
  for (int row = 1; row <= kScreenRows; ++row) {
    const bool restored = row >= 12 && row <= 24;
    const Cell cell = memory->CellAt(40, row);
    EXPECT_EQ(cell.ch == U'#', !restored) << "row " << row;
  }
  RestoreScreenBlock(1, 1, 80, 25, whole);
  EXPECT_TRUE(Shown() == before);
  RestoreScreenBlock(1, 1, 80, 25, whole);  // already released: nothing happens
  EXPECT_TRUE(Shown() == before);
}

TEST_F(WindowTest, ScreenBlockThatCannotBeSavedGivesNoBlock) {
  ScreenBlockPtr block;
  memory->FailNextAllocation();
  EXPECT_FALSE(SaveScreenBlock(1, 12, 80, 24, block));
  EXPECT_EQ(block, nullptr);
  // The armed failure was spent on the call above, so this refusal comes from row 26 alone.
  EXPECT_FALSE(SaveScreenBlock(1, 12, 80, 26, block)) << "off the screen";
  EXPECT_TRUE(SaveScreenBlock(1, 12, 80, 24, block));
  EXPECT_NE(block, nullptr);
}

}  // namespace
