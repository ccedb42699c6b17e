// What the painter sends after a first full picture: only the cells that
// changed, only the colour parameters that differ, no cursor move it can
// spare; and after an outside program, every cell drawn but no other.
#include "textui/core/terminal_painter.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace textui;

std::string Visible(const std::string& bytes) {
  std::string text;
  for (char c : bytes) text += c == '\x1B' ? std::string("\\e") : std::string(1, c);
  return text;
}

struct PaintCase {
  const char* name;
  bool forgetFirst;  // as after an outside program ran
  std::function<void(ScreenBuffer&)> draw;
  const char* bytes;
};

const PaintCase kCases[] = {
    {"nothing drawn", false, [](ScreenBuffer&) {}, ""},
    {"a cell drawn with what it holds", false, [](ScreenBuffer& s) { s.Put(10, 5, Cell{U' ', 0x07}); }, ""},
    {"one glyph in the last colours", false, [](ScreenBuffer& s) { s.Put(10, 5, Cell{U'x', 0x07}); },
     "\\e[5;10Hx\\e[1;1H"},
    {"two neighbours need one move", false,
     [](ScreenBuffer& s) { s.PutText(10, 5, U"ab", 0x07); }, "\\e[5;10Hab\\e[1;1H"},
    {"foreground only", false, [](ScreenBuffer& s) { s.Put(10, 5, Cell{U'x', 0x0C}); },
     "\\e[5;10H\\e[91mx\\e[1;1H"},
    {"background and blink", false, [](ScreenBuffer& s) { s.Put(10, 5, Cell{U'x', 0x97}); },
     "\\e[5;10H\\e[44;5mx\\e[1;1H"},
    {"the cursor moved and hidden", false,
     [](ScreenBuffer& s) {
       s.cursorColumn = 3;
       s.cursorRow = 2;
       s.cursorVisible = false;
     },
     "\\e[2;3H\\e[?25l"},
    {"a glyph that needs two columns", false, [](ScreenBuffer& s) { s.Put(1, 1, Cell{U'中', 0x07}); },
     "\xEF\xBF\xBD\\e[1;1H"},  // the cursor already stands there
    {"a control character shows its glyph", false, [](ScreenBuffer& s) { s.Put(1, 1, Cell{0x1B, 0x07}); },
     "\xE2\x86\x90\\e[1;1H"},
    {"after an outside program, nothing drawn: cursor left alone", true, [](ScreenBuffer&) {}, ""},
    {"after an outside program, a cell drawn with what it holds is sent", true,
     [](ScreenBuffer& s) { s.Put(10, 5, Cell{U' ', 0x07}); }, "\\e[5;10H\\e[0;37;40m \\e[1;1H\\e[?25h"},
};

TEST(TerminalPainter, SendsOnlyWhatChanged) {
  for (const PaintCase& c : kCases) {
    ScreenBuffer screen;
    screen.Reset();
    TerminalPainter painter(Palette::kAnsi16, kScreenRows);
    const std::string first = painter.Paint(screen);
    ASSERT_NE(first.find("\x1B[1;1H\x1B[0;37;40m "), std::string::npos) << "the first picture is sent whole";
    if (c.forgetFirst) painter.Forget(screen);
    c.draw(screen);
    EXPECT_EQ(Visible(painter.Paint(screen)), Visible(c.bytes)) << c.name;
  }
}

// A window closed after an outside program ran, before anything was painted:
// the cells put back are sent, or the closed window stays on the terminal.
TEST(TerminalPainter, CellsDrawnBeforeTheProgramsPictureIsForgottenAreSent) {
  ScreenBuffer screen;
  screen.Reset();
  TerminalPainter painter(Palette::kAnsi16, kScreenRows);
  painter.Paint(screen);
  screen.Put(10, 5, Cell{U'x', 0x07});
  painter.Forget(screen);
  EXPECT_EQ(Visible(painter.Paint(screen)), Visible("\e[5;10H\e[0;37;40mx\e[1;1H\e[?25h"));
}

// Three attributes stand for all the colours: the bars, highlights and
// fields in reverse video, each window's text apart from its frame and its
// field, and bright text apart from plain.
TEST(MonochromeAttr, KeepsApartWhatTheColoursKeepApart) {
  const std::pair<Attr, Attr> cases[] = {
      {0x07, 0x07}, {0x0F, 0x0F}, {0x70, 0x70},  // the three stand for themselves
      {0x03, 0x07}, {0x0B, 0x0F}, {0x1E, 0x70},  // menu item, its select letter, the highlight
      {0x2F, 0x0F}, {0x78, 0x70},                // prompt window, its field
      {0x4E, 0x70}, {0x4F, 0x0F},                // message window, its text
      {0x00, 0x07}, {0x08, 0x0F}, {0x8F, 0x8F}, {0x9E, 0xF0},  // blink kept
  };
  for (const auto& [colour, mono] : cases) EXPECT_EQ(MonochromeAttr(colour), mono) << std::hex << int{colour};
}

// In monochrome no colour is ever sent: bold, reverse video and blink
// alone, and only what changes.
TEST(TerminalPainter, MonochromeSendsNoColour) {
  ScreenBuffer screen;
  screen.Reset();
  TerminalPainter painter(Palette::kMonochrome, kScreenRows);
  const std::string first = painter.Paint(screen);
  EXPECT_NE(first.find("\x1B[1;1H\x1B[0m "), std::string::npos) << Visible(first);
  screen.PutText(1, 1, U"ab", 0x1E);
  screen.PutText(3, 1, U"cd", 0x1F);
  screen.PutText(5, 1, U"ef", 0x03);
  screen.Put(7, 1, Cell{U'g', 0x8B});
  EXPECT_EQ(Visible(painter.Paint(screen)), Visible("\e[7mab\e[1;27mcd\e[22mef\e[1;5mg\e[1;1H"));
}

}  // namespace
