// Framed windows on a stack, WriteInWindow, and saved screen blocks.
#include "textui/widgets/window.h"

#include <algorithm>
#include <new>
#include <optional>
#include <vector>

#include "textui/core/cp437.h"
#include "textui/core/screen_buffer.h"
#include "textui/platform/toolkit_state.h"

namespace textui {

namespace {

// The frame glyphs: top-left, top-right, bottom-left, bottom-right, horizontal, vertical.
constexpr char32_t kTopLeft = U'╒', kTopRight = U'╕', kBottomLeft = U'╘', kBottomRight = U'╛';
constexpr char32_t kHorizontal = U'═', kVertical = U'│';

// Coordinates are 1-based and both corners belong to the rectangle, so a single cell (x1 == x2, y1
// == y2) fits; the stricter minimum for a framed window is tested by OpenFramedWindow.
bool FitsOnScreen(int x1, int y1, int x2, int y2) {
  return x1 >= 1 && y1 >= 1 && x2 <= kScreenColumns && y2 <= kScreenRows && x1 <= x2 && y1 <= y2;
}

// Copies the cells of the rectangle into cells; false when memory runs short
// (or the memory backend was told to fail the next allocation).
bool CopyOut(const Region& r, std::vector<Cell>& cells) {
  if (AllocationRefused()) return false;
  try {
    // Reserving the full width times height here keeps the possible bad_alloc inside the try; the
    // push_back calls below then never have to grow the vector.
    cells.reserve(static_cast<std::size_t>(r.Width()) * r.Height());
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int row = r.y1; row <= r.y2; ++row) {
    for (int column = r.x1; column <= r.x2; ++column) cells.push_back(TheScreen().Get(column, row));
  }
  return true;
}

// The cells carry no coordinates, only their row-by-row order from CopyOut, so r must have the
// width they were saved with. A 10x2 block put back as 5x4 would come out rearranged. When cells
// runs out early, the rest of the rectangle stays as it is.
void CopyIn(const Region& r, const std::vector<Cell>& cells) {
  std::size_t next = 0;
  for (int row = r.y1; row <= r.y2; ++row) {
    for (int column = r.x1; column <= r.x2 && next < cells.size(); ++column) TheScreen().Put(column, row, cells[next++]);
  }
}

void DrawFrame(const Region& f, Attr attr) {
  ScreenBuffer& screen = TheScreen();
  // The edges stop one cell short of each corner, which leaves the four corner cells to the Put
  // calls below.
  screen.Fill(f.x1 + 1, f.y1, f.x2 - 1, f.y1, Cell{kHorizontal, attr});
  screen.Fill(f.x1 + 1, f.y2, f.x2 - 1, f.y2, Cell{kHorizontal, attr});
  screen.Fill(f.x1, f.y1 + 1, f.x1, f.y2 - 1, Cell{kVertical, attr});
  screen.Fill(f.x2, f.y1 + 1, f.x2, f.y2 - 1, Cell{kVertical, attr});
  screen.Put(f.x1, f.y1, Cell{kTopLeft, attr});
  screen.Put(f.x2, f.y1, Cell{kTopRight, attr});
  screen.Put(f.x1, f.y2, Cell{kBottomLeft, attr});
  screen.Put(f.x2, f.y2, Cell{kBottomRight, attr});
}

// The header from column x1 + (x2 - x1 + 1 - length) div 2, kept on the top
// frame row: a header wider than the window would otherwise spill onto
// cells the window did not save.
void DrawHeader(const Region& f, std::u32string_view header, Attr attr) {
  const int length = static_cast<int>(header.size());
  // With x1 = 10, x2 = 29 and 7 characters, start is 10 + 13 / 2 = 16, leaving 6 free cells on the
  // left and 7 on the right. With 24 characters it is 10 - 2 = 8, and the test in the loop drops
  // two characters at each end.
  const int start = f.x1 + (f.Width() - length) / 2;
  for (int i = 0; i < length; ++i) {
    const int column = start + i;
    if (column >= f.x1 && column <= f.x2) TheScreen().Put(column, f.y1, Cell{VisibleGlyph(header[i]), attr});
  }
}

}  // namespace

bool OpenFramedWindow(int x1, int y1, int x2, int y2, Attr windowAttr, Attr frameAttr, Attr headerAttr,
                      std::string_view header) {
  // The frame needs two columns and two rows, and the inside at least one cell.
  if (!FitsOnScreen(x1, y1, x2, y2) || x2 - x1 < 2 || y2 - y1 < 2) return false;
  ToolkitState& state = Toolkit();
  ScreenBuffer& screen = TheScreen();
  SavedWindow saved;
  saved.frame = Region{x1, y1, x2, y2};
  if (!CopyOut(saved.frame, saved.under)) return false;
  // Output of an outside program under the window is moved out of its way,
  // and the cursor it left is the one to put back.
  if (const std::optional<CursorPlace> place = TheBackend().MakeRoomForWindow(y1)) {
    screen.cursorColumn = std::clamp(place->column, 1, kScreenColumns);
    screen.cursorRow = std::clamp(place->row, 1, kScreenRows);
  }
  saved.region = state.active;
  saved.textAttr = state.textAttr;
  saved.cursorColumn = screen.cursorColumn;
  saved.cursorRow = screen.cursorRow;
  saved.cursorVisible = screen.cursorVisible;
  try {
    state.windows.push_back(std::move(saved));
  } catch (const std::bad_alloc&) {
    return false;
  }
  const Region& frame = state.windows.back().frame;
  if (state.plain && !header.empty()) state.windows.back().plainRows.emplace_back(header);
  if (!state.plain) {
    DrawFrame(frame, frameAttr);
    DrawHeader(frame, DecodeUtf8(header), headerAttr);
  }
  const Region inside = TopWindowInside();
  screen.Fill(inside.x1, inside.y1, inside.x2, inside.y2, Cell{U' ', windowAttr});
  state.active = inside;
  state.textAttr = windowAttr;
  screen.cursorColumn = inside.x1;
  screen.cursorRow = inside.y1;
  return true;
}

void WriteInWindow(std::string_view utf8, int row, int column, Attr attr) {
  ToolkitState& state = Toolkit();
  if (state.plain) {
    // Text written without a newline still waits in plainLine; it goes out first so that the lines
    // keep their order.
    FlushPlainLine();
    state.plain->PrintLine(utf8);
    if (!state.windows.empty()) state.windows.back().plainRows.emplace_back(utf8);
    return;
  }
  const Region inside = TopWindowInside();
  // Row 1 is the first inside row: with inside.y1 = 6, row 3 lands on screen row 8. A row outside
  // the window is dropped whole, while a column past the right edge ends the loop at its first
  // character. The cursor doesn't move.
  const int y = inside.y1 + row - 1;
  if (row < 1 || y > inside.y2 || column < 1) return;
  int x = inside.x1 + column - 1;
  for (char32_t ch : DecodeUtf8(utf8)) {
    if (x > inside.x2) break;
    TheScreen().Put(x++, y, Cell{VisibleGlyph(ch), attr});
  }
}

void CloseTopWindow() {
  ToolkitState& state = Toolkit();
  if (state.windows.empty()) return;
  // top refers into the stack, so pop_back must stay the last step, after everything has been read
  // from it.
  const SavedWindow& top = state.windows.back();
  ScreenBuffer& screen = TheScreen();
  CopyIn(top.frame, top.under);
  state.active = top.region;
  state.textAttr = top.textAttr;
  screen.cursorColumn = top.cursorColumn;
  screen.cursorRow = top.cursorRow;
  screen.cursorVisible = top.cursorVisible;
  state.windows.pop_back();
}

int OpenWindowCount() { return static_cast<int>(Toolkit().windows.size()); }

bool SaveScreenBlock(int x1, int y1, int x2, int y2, ScreenBlockPtr& block) {
  // The old block goes first, so after a failure the pointer is empty and a later
  // RestoreScreenBlock does nothing.
  block.reset();
  if (!FitsOnScreen(x1, y1, x2, y2)) return false;
  // The nothrow form turns a shortage into a null pointer, reported as false like a failed copy.
  // The caller's pointer is set only once the copy is complete.
  auto made = std::unique_ptr<ScreenBlock>(new (std::nothrow) ScreenBlock);
  if (!made || !CopyOut(Region{x1, y1, x2, y2}, made->cells)) return false;
  block = std::move(made);
  return true;
}

void RestoreScreenBlock(int x1, int y1, int x2, int y2, ScreenBlockPtr& block) {
  if (!block) return;
  // Pass the rectangle given to SaveScreenBlock. One that is off the screen writes nothing, yet
  // the block is still released.
  if (FitsOnScreen(x1, y1, x2, y2)) CopyIn(Region{x1, y1, x2, y2}, block->cells);
  block.reset();
}

}  // namespace textui
