// The terminal painter: turns the cell model into the ECMA-48 bytes that
// bring a terminal's picture up to date. It remembers what the terminal
// shows, where its cursor is and which colours were last sent, and sends
// only the cells that changed and only the colour parameters that differ.
// It does no I/O.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "textui/core/monochrome.h"
#include "textui/core/screen_buffer.h"

namespace textui {

// How the painter shows the attributes' colours.
enum class Palette {
  kAnsi16,      // the 16 ANSI colours, the DOS order mapped to theirs
  kTrueColour,  // the VGA palette in 24-bit colour
  kMonochrome,  // no colour at all (NO_COLOR): MonochromeAttr's three attributes
};

class TerminalPainter {
 public:
  // visibleRows: how many rows of the buffer the terminal shows (24 or 25).
  TerminalPainter(Palette palette, int visibleRows);

  // The bytes that make the terminal show screen; the painter then takes
  // them as shown. The first call sends every visible cell.
  std::string Paint(const ScreenBuffer& screen);

  // The terminal's picture can no longer be trusted (an outside program
  // drew on it). Cells the program draws after this are sent whether or not
  // they changed, and so are those drawn since the last Paint; the others
  // keep what the terminal shows. Colours, cursor position and cursor
  // visibility are sent again when next needed.
  void Forget(const ScreenBuffer& screen);

  // True while, since Forget, nothing was drawn and the cursor not moved:
  // the terminal's cursor is still where the outside program left it.
  bool LeavesCursor() const { return leaveCursor_; }
  // True when every cell the terminal shows was sent since Forget: nothing
  // an outside program wrote is left on it.
  bool KnowsEveryCell() const;

 private:
  void MoveTo(int column, int row, std::string& out);
  void SetAttr(Attr attr, std::string& out);
  void PlaceCursor(const ScreenBuffer& screen, bool drew, std::string& out);

  Palette palette_;
  int visibleRows_;
  ScreenBuffer shown_;  // what the terminal shows, where known_
  std::array<std::array<bool, kScreenColumns>, kScreenRows> known_{};
  bool sendAll_ = true;
  std::uint64_t paintedStamp_ = 0;  // the buffer's stamp at the last Paint
  int column_ = 0, row_ = 0;        // the terminal's cursor; 0: not known
  int fg_ = -1, bg_ = -1, blink_ = -1;  // colours last sent; -1: not known
  int cursorShown_ = -1;                // -1: not known
  // After Forget, until the program draws or moves the cursor, the
  // terminal's cursor stays where the outside program left it.
  bool leaveCursor_ = false;
  int forgotColumn_ = 0, forgotRow_ = 0;
  bool forgotVisible_ = true;
};

}  // namespace textui
