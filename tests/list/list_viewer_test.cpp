// The viewer's lines, keys and search, on the toolkit's memory backend.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outside/list/text_document.h"
#include "outside/list/viewer.h"
#include "textui/core/memory_backend.h"
#include "textui/core/screen_buffer.h"
#include "textui/platform/toolkit.h"

namespace {

using textui::CharKey;
using textui::KeyCode;
using textui::NamedKey;

// A line end closes a line and does not open another, so "\n" gives one empty line, "a\r\nb\r\n"
// gives two lines, and empty input gives none. Tabs fill up to the next multiple of eight columns:
// after "x" that is seven blanks, after eight letters a full eight. A carriage return without a
// line feed does not split the line; like the bell it shows as U+00B7. UTF-8 input is decoded, so
// the two bytes of an accented letter become one character.
TEST(SplitIntoLines, LineEndsTabsAndControlCharacters) {
  struct Case {
    std::string input;
    std::vector<std::u32string> lines;
  } cases[] = {
      {"", {}},
      {"\n", {U""}},
      {"a\r\nb\r\n", {U"a", U"b"}},
      {"a\nb", {U"a", U"b"}},
      {"a\r\n\r\nb\n", {U"a", U"", U"b"}},
      {"x\ty", {U"x       y"}},
      {"abcdefgh\ti", {U"abcdefgh        i"}},
      {"\t\tz", {U"                z"}},
      {"a\rb\n", {U"a\u00B7b"}},
      {"bell\a", {U"bell\u00B7"}},
      {"caf\xC3\xA9\n", {U"caf\u00E9"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(list::SplitIntoLines(c.input).lines, c.lines) << "input: " << c.input;
  }
}

textui::Key Wheel(KeyCode code) { return textui::Key{code, 0, 0, textui::CursorPlace{40, 12}}; }

// A memory screen for one test; the viewer is drawn and its keys handled by hand.
class ViewerScreen : public ::testing::Test {
 protected:
  // The backend must exist before the toolkit is started on it. Each test gets a new one, so no
  // queued keys or cells carry over.
  void SetUp() override {
    memory_ = textui::MakeMemoryBackend();
    textui::StartToolkitOn(memory_->AsBackend());
  }
  void TearDown() override { textui::StopToolkit(); }

  // The viewer of numbered lines "line 1" to "line N".
  static list::Viewer NumberedLines(int count) {
    // The last line has its line end too, which adds no empty line, so the viewer holds exactly
    // count lines.
    std::string text;
    for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
    return list::Viewer(list::SplitIntoLines(text), "NUMBERS.TXT");
  }

  // Sends the keys to the viewer and shows the result.
  void Press(list::Viewer& viewer, const std::vector<textui::Key>& keys) {
    // HandleKey returns true while the viewer is to stay open, so a key that leaves it can't go
    // through here. Drawing comes once, after the last key: tests see only the final state. A
    // search reads its text inside HandleKey, so that text must be queued before this call.
    for (const auto& key : keys) EXPECT_TRUE(viewer.HandleKey(key));
    viewer.Draw();
    textui::Refresh();
  }

  // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an empty
  // string.
  std::string Row(int row) const {
    std::string text = memory_->RowText(row);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  std::shared_ptr<textui::MemoryBackend> memory_;
};

TEST_F(ViewerScreen, StatusRowNamesTheFileAndThePosition) {
  list::Viewer viewer = NumberedLines(100);
  Press(viewer, {});
  // The name part takes 12 columns, the gap 44 and the position 23, so the text ends at column 79
  // of 80; Row drops the last blank.
  EXPECT_EQ(Row(1), " NUMBERS.TXT" + std::string(44, ' ') + "Line 1-22 of 100  Col 1");
  EXPECT_EQ(Row(2), "line 1");
  // Rows 2 to 23 hold the text, 22 lines a page, between the status row and the bottom row of key
  // help and messages.
  EXPECT_EQ(Row(23), "line 22");
  EXPECT_EQ(memory_->CellAt(1, 1).attr, list::kBarAttr);
  EXPECT_EQ(memory_->CellAt(1, 2).attr, list::kTextAttr);
  EXPECT_NE(Row(24).find("search"), std::string::npos);
}

TEST_F(ViewerScreen, VerticalKeysMoveAndStopAtBothEnds) {
  struct Case {
    const char* what;
    std::vector<textui::Key> keys;
    // Zero-based index of the line shown in row 2. With 100 lines it stops at 100 - 22 = 78: End
    // then Up gives 77, and a wheel step to 80 is cut back to 78.
    int top;
  } cases[] = {
      {"down", {NamedKey(KeyCode::kDown)}, 1},
      {"down, up", {NamedKey(KeyCode::kDown), NamedKey(KeyCode::kUp)}, 0},
      {"up at the top", {NamedKey(KeyCode::kUp)}, 0},
      {"page down", {NamedKey(KeyCode::kPageDown)}, 22},
      {"page down, page up", {NamedKey(KeyCode::kPageDown), NamedKey(KeyCode::kPageUp)}, 0},
      {"end", {NamedKey(KeyCode::kEnd)}, 100 - 22},
      {"end, down", {NamedKey(KeyCode::kEnd), NamedKey(KeyCode::kDown)}, 100 - 22},
      {"five page downs", std::vector<textui::Key>(5, NamedKey(KeyCode::kPageDown)), 100 - 22},
      {"end, home", {NamedKey(KeyCode::kEnd), NamedKey(KeyCode::kHome)}, 0},
      // A step of the wheel moves three lines, wherever the mouse points.
      {"wheel down", {Wheel(KeyCode::kWheelDown)}, 3},
      {"wheel down twice, up", {Wheel(KeyCode::kWheelDown), Wheel(KeyCode::kWheelDown), Wheel(KeyCode::kWheelUp)}, 3},
      {"wheel up near the top", {NamedKey(KeyCode::kDown), Wheel(KeyCode::kWheelUp)}, 0},
      {"wheel down near the end", {NamedKey(KeyCode::kEnd), NamedKey(KeyCode::kUp), Wheel(KeyCode::kWheelDown)},
       100 - 22},
      {"a click does not move", {textui::Key{KeyCode::kMouseClick, 0, 0, textui::CursorPlace{1, 12}}}, 0},
  };
  for (const auto& c : cases) {
    list::Viewer viewer = NumberedLines(100);
    Press(viewer, c.keys);
    EXPECT_EQ(viewer.TopLine(), c.top) << c.what;
    EXPECT_EQ(Row(2), "line " + std::to_string(c.top + 1)) << c.what;
  }
}

// With fewer lines than a page the highest top line is 0, not 3 - 22. The three lines fill rows 2
// to 4, and row 5 stays blank.
TEST_F(ViewerScreen, ShortFileDoesNotScroll) {
  list::Viewer viewer = NumberedLines(3);
  Press(viewer, {NamedKey(KeyCode::kPageDown), NamedKey(KeyCode::kDown)});
  EXPECT_EQ(viewer.TopLine(), 0);
  EXPECT_NE(Row(1).find("Line 1-3 of 3"), std::string::npos);
  EXPECT_EQ(Row(5), "");
}

TEST_F(ViewerScreen, LongLinesScrollSidewaysUpToTheirEnd) {
  std::string longLine;
  for (int i = 0; i < 10; ++i) longLine += std::string(9, static_cast<char>('a' + i)) + "|";  // 100 columns
  list::Viewer viewer(list::SplitIntoLines("short\n" + longLine + "\n"), "WIDE.TXT");
  Press(viewer, {NamedKey(KeyCode::kRight)});
  EXPECT_EQ(viewer.LeftColumn(), list::kSideStep);
  EXPECT_EQ(Row(3), longLine.substr(8, 80));
  // "short" has five characters, all left of the eight columns scrolled away.
  EXPECT_EQ(Row(2), "");
  EXPECT_NE(Row(1).find("Col 9"), std::string::npos);
  // Eleven steps of eight would reach 88, but the limit is 100 - 80 = 20. One step left from there
  // gives 12, not a multiple of eight.
  Press(viewer, std::vector<textui::Key>(10, NamedKey(KeyCode::kRight)));
  EXPECT_EQ(viewer.LeftColumn(), 20);  // the last column of the longest line stands at the right edge
  EXPECT_EQ(Row(3), longLine.substr(20));
  Press(viewer, {NamedKey(KeyCode::kLeft)});
  EXPECT_EQ(viewer.LeftColumn(), 12);
  Press(viewer, {NamedKey(KeyCode::kHome)});
  EXPECT_EQ(viewer.LeftColumn(), 0);
}

TEST_F(ViewerScreen, SearchFindsTheTextIgnoringCaseAndGoesOnWithN) {
  list::Viewer viewer = NumberedLines(100);
  memory_->QueueText(U"LINE 5");
  memory_->QueueKeys({NamedKey(KeyCode::kEnter)});
  Press(viewer, {CharKey(U'/')});
  // "line 5" is on the first page already: the page stays, the match is marked.
  EXPECT_EQ(viewer.TopLine(), 0);
  EXPECT_EQ(memory_->CellAt(1, 6).attr, list::kMatchAttr);
  EXPECT_EQ(memory_->CellAt(6, 6).attr, list::kMatchAttr);
  EXPECT_EQ(memory_->CellAt(7, 6).attr, list::kTextAttr);
  Press(viewer, {CharKey(U'n')});  // "line 50" is next, off the page
  EXPECT_EQ(viewer.TopLine(), 49);
  EXPECT_EQ(Row(2), "line 50");
  EXPECT_EQ(memory_->CellAt(1, 2).attr, list::kMatchAttr);
  Press(viewer, std::vector<textui::Key>(10, NamedKey(KeyCode::kF3)));  // 51..59, then back to 5
  EXPECT_NE(Row(24).find("from the top"), std::string::npos) << Row(24);
  EXPECT_EQ(viewer.TopLine(), 4);
  EXPECT_EQ(Row(2), "line 5");
  EXPECT_EQ(memory_->CellAt(1, 2).attr, list::kMatchAttr);
}

TEST_F(ViewerScreen, SearchFarRightScrollsSideways) {
  list::Viewer viewer(list::SplitIntoLines(std::string(200, '.') + "needle\n"), "WIDE.TXT");
  memory_->QueueText(U"needle");
  memory_->QueueKeys({NamedKey(KeyCode::kEnter)});
  Press(viewer, {CharKey(U'f')});
  // The match takes columns 201 to 206, so an 80-column screen shows it whole only from a left
  // column of 126 on.
  EXPECT_GT(viewer.LeftColumn(), 120);
  EXPECT_NE(Row(2).find("needle"), std::string::npos);
}

TEST_F(ViewerScreen, SearchMissesAndEscapesSayWhatHappened) {
  list::Viewer viewer = NumberedLines(30);
  memory_->QueueText(U"absent");
  memory_->QueueKeys({NamedKey(KeyCode::kEnter)});
  Press(viewer, {CharKey(0x06)});
  EXPECT_EQ(Row(24), " Not found: absent");
  EXPECT_EQ(viewer.TopLine(), 0);
  memory_->QueueText(U"line 2");
  memory_->QueueKeys({NamedKey(KeyCode::kEscape)});
  // Escape is taken by the search prompt and closes only that; HandleKey still returns true, as
  // Press expects.
  Press(viewer, {CharKey(U'/'), NamedKey(KeyCode::kDown)});
  EXPECT_EQ(viewer.TopLine(), 1);  // the escaped search did not move anything
  Press(viewer, {CharKey(U'n')});
  EXPECT_EQ(Row(24), " Not found: absent");
}

TEST_F(ViewerScreen, QAndEscLeave) {
  // A new viewer for each key, as each key alone must make HandleKey return false.
  for (textui::Key key : {CharKey(U'q'), CharKey(U'Q'), NamedKey(KeyCode::kEscape)}) {
    list::Viewer viewer = NumberedLines(5);
    EXPECT_FALSE(viewer.HandleKey(key));
  }
}

TEST_F(ViewerScreen, RunViewerShowsTheFileUntilLeftThenClears) {
  list::Viewer viewer = NumberedLines(30);
  std::string seen;
  // This and mouseReported start at the values that fail the checks below, so the test can't pass
  // if the key source is never called.
  bool cursorShown = true;
  memory_->QueueKeys({NamedKey(KeyCode::kDown)});
  bool mouseReported = false;
  // Called once the queued Down is used up, while the viewer waits for its next key; it sees the
  // screen scrolled by one line. Its Escape then ends RunViewer.
  memory_->SetKeySource([&](textui::MemoryBackend& memory) {
    seen = memory.RowText(2);
    cursorShown = memory.CursorVisible();
    mouseReported = memory.MouseReported();
    return NamedKey(KeyCode::kEscape);
  });
  list::RunViewer(viewer);
  EXPECT_EQ(seen.substr(0, 6), "line 2");
  EXPECT_FALSE(cursorShown) << "no cursor while the file is shown";
  EXPECT_TRUE(mouseReported) << "the wheel scrolls while the file is shown";
  EXPECT_FALSE(memory_->MouseReported()) << "and the mouse is the terminal's again afterwards";
  textui::Refresh();
  // RowText is read directly, since the whole width of 80 blanks is to be compared and Row would
  // trim it.
  EXPECT_EQ(memory_->RowText(2), std::string(80, ' '));
}

}  // namespace
