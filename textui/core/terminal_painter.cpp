// Drawing the cell model with ECMA-48 sequences: cursor moves, SGR colours
// (the 16 ANSI colours in DOS order, or the VGA palette in 24-bit colour),
// blink, cursor visibility, and the glyphs in UTF-8.
#include "textui/core/terminal_painter.h"

#include <algorithm>
#include <cwchar>
#include <locale.h>

#include "textui/core/cp437.h"

namespace textui {

namespace {

// ANSI colour number of each DOS colour 0-7 (DOS: blue is 1, red 4; ANSI the other way).
constexpr int kAnsiOfDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The VGA text-mode palette.
constexpr std::uint8_t kVga[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

std::string Rgb(int colour) {
  const auto& c = kVga[colour];
  return std::to_string(c[0]) + ';' + std::to_string(c[1]) + ';' + std::to_string(c[2]);
}

// The SGR parameter of a foreground colour; in monochrome bold stands for
// the bright one.
std::string Foreground(int colour, Palette palette) {
  switch (palette) {
    case Palette::kTrueColour: return "38;2;" + Rgb(colour);
    case Palette::kMonochrome: return colour & 8 ? "1" : "22";
    case Palette::kAnsi16: break;
  }
  return std::to_string((colour & 8 ? 90 : 30) + kAnsiOfDos[colour & 7]);
}

// The SGR parameter of a background colour; in monochrome reverse video
// stands for the light one.
std::string Background(int colour, Palette palette) {
  switch (palette) {
    case Palette::kTrueColour: return "48;2;" + Rgb(colour);
    case Palette::kMonochrome: return colour != 0 ? "7" : "27";
    case Palette::kAnsi16: break;
  }
  return std::to_string(40 + kAnsiOfDos[colour & 7]);
}

// True when the terminal gives ch exactly one column; others would shift
// the rest of the row.
bool OneColumn(char32_t ch) {
  if (ch < 0x300) return true;
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (utf8 == static_cast<locale_t>(nullptr)) return true;
  const locale_t before = uselocale(utf8);
  const int width = wcwidth(static_cast<wchar_t>(ch));
  uselocale(before);
  return width == 1;
}

void AppendGlyph(char32_t ch, std::string& out) {
  ch = VisibleGlyph(ch);
  if (!OneColumn(ch)) ch = 0xFFFD;
  out += EncodeUtf8(std::u32string_view(&ch, 1));
}

}  // namespace

TerminalPainter::TerminalPainter(Palette palette, int visibleRows)
    : palette_(palette), visibleRows_(std::clamp(visibleRows, 1, kScreenRows)) {}

std::string TerminalPainter::Paint(const ScreenBuffer& screen) {
  std::string out;
  bool drew = false;
  for (int row = 1; row <= visibleRows_; ++row) {
    if (!sendAll_ && screen.RowStamp(row) <= paintedStamp_) continue;  // nothing drawn on it since
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell cell = screen.Get(column, row);
      bool& known = known_[row - 1][column - 1];
      if (!sendAll_) {
        if (screen.CellStamp(column, row) <= paintedStamp_) continue;
        const Cell was = shown_.Get(column, row);
        if (known && was.ch == cell.ch && was.attr == cell.attr) continue;
      }
      MoveTo(column, row, out);
      SetAttr(cell.attr, out);
      AppendGlyph(cell.ch, out);
      // The cursor moved on by one, but at the last column the terminal
      // may hold it there or go past: take it as not known.
      column_ = column < kScreenColumns ? column + 1 : 0;
      shown_.Put(column, row, cell);
      known = true;
      drew = true;
    }
  }
  sendAll_ = false;
  paintedStamp_ = screen.Stamp();
  PlaceCursor(screen, drew, out);
  return out;
}

void TerminalPainter::Forget(const ScreenBuffer& screen) {
  // paintedStamp_ stays: cells drawn since the last Paint (a window closed
  // after the program ran) are still to be sent.
  for (auto& row : known_) row.fill(false);
  column_ = row_ = 0;
  fg_ = bg_ = blink_ = -1;
  cursorShown_ = -1;
  leaveCursor_ = true;
  forgotColumn_ = screen.cursorColumn;
  forgotRow_ = screen.cursorRow;
  forgotVisible_ = screen.cursorVisible;
}

bool TerminalPainter::KnowsEveryCell() const {
  for (int row = 0; row < visibleRows_; ++row) {
    for (bool known : known_[row]) {
      if (!known) return false;
    }
  }
  return true;
}

void TerminalPainter::MoveTo(int column, int row, std::string& out) {
  if (column == column_ && row == row_) return;
  out += "\x1B[" + std::to_string(row) + ';' + std::to_string(column) + 'H';
  column_ = column;
  row_ = row;
}

void TerminalPainter::SetAttr(Attr attr, std::string& out) {
  int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  const int blink = (attr & 0x80) ? 1 : 0;
  if (palette_ == Palette::kMonochrome) {
    // Only bright or not, reverse or not.
    const Attr mono = MonochromeAttr(attr);
    fg = mono & 0x08;
    bg = (mono >> 4) & 0x07;
  }
  std::string params;
  auto add = [&params](const std::string& p) { params += (params.empty() ? "" : ";") + p; };
  if (fg_ < 0 || bg_ < 0 || blink_ < 0) {
    // Unknown state: reset everything (bold, underline, ...) and set all;
    // monochrome's plain attribute is what the reset gives.
    add("0");
    if (palette_ != Palette::kMonochrome || fg & 8) add(Foreground(fg, palette_));
    if (palette_ != Palette::kMonochrome || bg != 0) add(Background(bg, palette_));
    if (blink) add("5");
  } else {
    if (fg != fg_) add(Foreground(fg, palette_));
    if (bg != bg_) add(Background(bg, palette_));
    if (blink != blink_) add(blink ? "5" : "25");
  }
  if (!params.empty()) out += "\x1B[" + params + 'm';
  fg_ = fg;
  bg_ = bg;
  blink_ = blink;
}

void TerminalPainter::PlaceCursor(const ScreenBuffer& screen, bool drew, std::string& out) {
  if (leaveCursor_ && !drew && screen.cursorColumn == forgotColumn_ && screen.cursorRow == forgotRow_ &&
      screen.cursorVisible == forgotVisible_) {
    return;
  }
  leaveCursor_ = false;
  // A cursor on a row the terminal lacks stands on its last row.
  MoveTo(std::clamp(screen.cursorColumn, 1, kScreenColumns), std::clamp(screen.cursorRow, 1, visibleRows_), out);
  const int shown = screen.cursorVisible ? 1 : 0;
  if (shown != cursorShown_) out += shown ? "\x1B[?25h" : "\x1B[?25l";
  cursorShown_ = shown;
}

}  // namespace textui
