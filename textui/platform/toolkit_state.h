// The toolkit's program-wide state beside the cell grid: the backend, the
// active region, the text attribute, the window stack and the editor
// switches. Inside the toolkit only; programs use toolkit.h and the widgets.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "textui/core/backend.h"
#include "textui/core/cell.h"
#include "textui/platform/plain_backend.h"

namespace textui {

// A rectangle in 1-based absolute screen coordinates, corners included.
struct Region {
  int x1 = 1, y1 = 1, x2 = kScreenColumns, y2 = kScreenRows;
  int Width() const { return x2 - x1 + 1; }
  int Height() const { return y2 - y1 + 1; }
  bool Contains(int column, int row) const { return column >= x1 && column <= x2 && row >= y1 && row <= y2; }
};

// What an open window covered and what it put aside, to be put back when it closes.
struct SavedWindow {
  Region frame;
  std::vector<Cell> under;  // the cells of frame, row by row
  Region region;            // the active region of before
  Attr textAttr = 0x07;
  int cursorColumn = 1, cursorRow = 1;
  bool cursorVisible = true;
  // Plain mode: the window's header and text rows, and how many of them a
  // key wait has already shown on standard error.
  std::vector<std::string> plainRows;
  std::size_t plainRowsShown = 0;
};

struct ToolkitState {
  std::shared_ptr<Backend> backend;  // null until started: TheBackend() then gives a stand-in
  bool started = false;
  PlainLines* plain = nullptr;  // set when the backend prints plain lines instead of drawing
  Region active;  // where plain text output goes; the inside of the top window, or the screen
  Attr textAttr = 0x07;
  std::u32string plainLine;  // plain mode: text output of the line not yet ended
  std::vector<SavedWindow> windows;
  bool editUpperCase = false;
  bool editRelativeToWindow = false;
  int mouseReportScopes = 0;  // MouseReports alive
};

ToolkitState& Toolkit();

// The backend the toolkit was started on.
Backend& TheBackend();

// True when the allocation about to be made is to fail: a test told the
// memory backend so (FailNextAllocation). Windows, blocks and menu parts ask.
bool AllocationRefused();

// The inside of the top window, or the whole screen when none is open.
Region TopWindowInside();

// Plain mode: sends the text output of the unfinished line, if any, as a line.
void FlushPlainLine();

// Plain mode, before a key is awaited: hands the top window's rows not yet
// shown to the backend, which shows them where a user at the keyboard sees them.
void ShowTopWindowForKeyWait();

}  // namespace textui
