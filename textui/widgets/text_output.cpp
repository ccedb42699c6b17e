// Plain text output at the cursor in the active region, ClearScreen and the
// cursor functions. In plain mode the text also goes out as lines through
// the backend, and nothing is cleared.
#include "textui/widgets/text_output.h"

#include <algorithm>

#include "textui/core/cp437.h"
#include "textui/core/screen_buffer.h"
#include "textui/platform/toolkit_state.h"

namespace textui {

namespace {

// Moves the cursor to the start of the next row, scrolling the active
// region up when it was on its last row.
void NewLine() {
  ToolkitState& state = Toolkit();
  ScreenBuffer& screen = TheScreen();
  screen.cursorColumn = state.active.x1;
  if (screen.cursorRow < state.active.y2) {
    ++screen.cursorRow;
  } else {
    const Region& r = state.active;
    screen.ScrollUp(r.x1, r.y1, r.x2, r.y2, Cell{U' ', state.textAttr});
  }
}

// Keeps the cursor inside the active region (a window may have closed or
// the region changed since it was placed).
void ClampCursor() {
  const Region& r = Toolkit().active;
  ScreenBuffer& screen = TheScreen();
  if (!r.Contains(screen.cursorColumn, screen.cursorRow)) {
    screen.cursorColumn = std::min(std::max(screen.cursorColumn, r.x1), r.x2);
    screen.cursorRow = std::min(std::max(screen.cursorRow, r.y1), r.y2);
  }
}

void Output(char32_t ch) {
  ToolkitState& state = Toolkit();
  ScreenBuffer& screen = TheScreen();
  switch (ch) {
    case U'\n':
      if (state.plain) {
        state.plain->PrintLine(EncodeUtf8(state.plainLine));
        state.plainLine.clear();
      }
      NewLine();
      return;
    case U'\r':
      screen.cursorColumn = state.active.x1;
      return;
    case U'\b':
      if (screen.cursorColumn > state.active.x1) --screen.cursorColumn;
      return;
    case U'\a':
      return;
    default:
      break;
  }
  if (state.plain) state.plainLine.push_back(ch);
  screen.Put(screen.cursorColumn, screen.cursorRow, Cell{VisibleGlyph(ch), state.textAttr});
  if (screen.cursorColumn < state.active.x2) {
    ++screen.cursorColumn;
  } else {
    NewLine();
  }
}

}  // namespace

Attr TextAttribute() { return Toolkit().textAttr; }
void SetTextAttribute(Attr attr) { Toolkit().textAttr = attr; }

void ClearScreen() {
  ToolkitState& state = Toolkit();
  const Region& r = state.active;
  ScreenBuffer& screen = TheScreen();
  screen.Fill(r.x1, r.y1, r.x2, r.y2, Cell{U' ', state.textAttr});
  screen.cursorColumn = r.x1;
  screen.cursorRow = r.y1;
}

void WriteText(std::string_view utf8) {
  ClampCursor();
  for (char32_t ch : DecodeUtf8(utf8)) Output(ch);
}

void WriteLine(std::string_view utf8) {
  WriteText(utf8);
  Output(U'\n');
}

void GotoXY(int column, int row) {
  const Region& r = Toolkit().active;
  if (column < 1 || row < 1 || column > r.Width() || row > r.Height()) return;
  TheScreen().cursorColumn = r.x1 + column - 1;
  TheScreen().cursorRow = r.y1 + row - 1;
}

int WhereX() { return TheScreen().cursorColumn - Toolkit().active.x1 + 1; }
int WhereY() { return TheScreen().cursorRow - Toolkit().active.y1 + 1; }

}  // namespace textui
