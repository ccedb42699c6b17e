// Drawing of the bar menu: help row, growing effect, framed window, header,
// recolouring shadow and the items.
#include <algorithm>

#include "textui/core/screen_buffer.h"
#include "textui/platform/toolkit.h"
#include "textui/platform/toolkit_state.h"
#include "textui/widgets/menu_parts.h"

namespace textui {

namespace {

// Puts a finished menu on the cell grid and takes it off again. DrawMenu saves the cells about to
// be covered in menu.cover before it paints, and UncoverMenu puts those blocks back. DrawMenuItems
// repaints just the names and the help text, so it serves both the first drawing and later moves
// of the highlight. The code works on the first panel, which must exist and hold at least one
// item.
constexpr int kGrowSteps = 5;

// The order must match AddMenuPanel's frameChars, which are copied into panel.frame by position.
enum FrameChar { kTopLeft, kBottomLeft, kTopRight, kBottomRight, kHorizontal, kVertical };

// Clears (x1,y1)-(x2,y2) to the body colour and draws its frame.
void DrawFramedBox(const MenuPanel& panel, int x1, int y1, int x2, int y2) {
  ScreenBuffer& screen = TheScreen();
  const Attr body = panel.colours[kMenuBody];
  const Attr frame = panel.colours[kMenuFrame];
  screen.Fill(x1, y1, x2, y2, Cell{U' ', body});
  for (int x = x1 + 1; x < x2; ++x) {
    screen.Put(x, y1, Cell{panel.frame[kHorizontal], frame});
    screen.Put(x, y2, Cell{panel.frame[kHorizontal], frame});
  }
  for (int y = y1 + 1; y < y2; ++y) {
    screen.Put(x1, y, Cell{panel.frame[kVertical], frame});
    screen.Put(x2, y, Cell{panel.frame[kVertical], frame});
  }
  screen.Put(x1, y1, Cell{panel.frame[kTopLeft], frame});
  screen.Put(x1, y2, Cell{panel.frame[kBottomLeft], frame});
  screen.Put(x2, y1, Cell{panel.frame[kTopRight], frame});
  screen.Put(x2, y2, Cell{panel.frame[kBottomRight], frame});
}

// The window grows from its centre: each step is a framed box around the
// centre, presented and followed by the menu's pause.
void Grow(const MenuPanel& panel, int delayMs) {
  const int width = panel.width;
  const int height = panel.Bottom() - panel.top + 1;
  // Stops one step short of full size, because DrawMenu draws the final box itself. Each box
  // covers the one before, so nothing is cleared between steps.
  for (int step = 1; step < kGrowSteps; ++step) {
    // At least 2 x 2, so the corners have cells of their own. A 20 x 6 window starts as 4 x 2 at
    // left + 8, top + 2.
    const int w = std::max(2, width * step / kGrowSteps);
    const int h = std::max(2, height * step / kGrowSteps);
    const int x1 = panel.left + (width - w) / 2;
    const int y1 = panel.top + (height - h) / 2;
    DrawFramedBox(panel, x1, y1, x1 + w - 1, y1 + h - 1);
    Refresh();
    TheBackend().Pause(delayMs);
  }
}

void DrawHeader(const MenuPanel& panel) {
  // Cut to the panel's width, then centred over the top frame line; an odd spare cell goes to the
  // right. Width 20 with 7 characters starts at left + 6.
  const std::u32string header = panel.header.substr(0, static_cast<std::size_t>(panel.width));
  const int column = panel.left + (panel.width - static_cast<int>(header.size())) / 2;
  TheScreen().PutText(column, panel.top, header, panel.colours[kMenuHeader]);
}

// Gives the cells of (x1,y1)-(x2,y2) the shadow colour, keeping their characters.
void Recolour(int x1, int y1, int x2, int y2, Attr attr) {
  ScreenBuffer& screen = TheScreen();
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) {
      Cell cell = screen.Get(x, y);
      cell.attr = attr;
      screen.Put(x, y, cell);
    }
  }
}

void DrawItem(const MenuPanel& panel, const MenuItem& item, bool highlighted) {
  const auto [column, row] = ItemPlace(panel, item);
  ScreenBuffer& screen = TheScreen();
  if (highlighted) {
    screen.PutText(column, row, item.name, panel.colours[kMenuHighlight]);
    return;
  }
  screen.PutText(column, row, item.name, panel.colours[kMenuBody]);
  // Counts from 1; a value outside the name, such as 0, marks no letter.
  const int at = item.selectPosition;
  if (at >= 1 && at <= static_cast<int>(item.name.size())) {
    screen.Put(column + at - 1, row, Cell{item.name[at - 1], panel.colours[kMenuSelectLetter]});
  }
}

// Saves the on-screen part of (x1,y1)-(x2,y2) (a shadow may reach past the
// screen's edge) and appends it to the cover.
bool SaveArea(int x1, int y1, int x2, int y2, std::vector<SavedArea>& cover) {
  x1 = std::max(x1, 1);
  y1 = std::max(y1, 1);
  x2 = std::min(x2, ScreenColumns());
  y2 = std::min(y2, ScreenRows());
  // Wholly off the screen, like a shadow row 26 on 25 rows: nothing to save, which counts as
  // success.
  if (x1 > x2 || y1 > y2) return true;
  SavedArea area{x1, y1, x2, y2, nullptr};
  if (!SaveScreenBlock(x1, y1, x2, y2, area.block)) return false;
  cover.push_back(std::move(area));
  return true;
}

// Saves everything the menu will cover; on failure releases what was saved.
bool SaveCover(const MenuPanel& panel, std::vector<SavedArea>& cover) {
  const int right = panel.Right();
  const int bottom = panel.Bottom();
  bool saved = (panel.helpRow <= 0 || SaveArea(1, panel.helpRow, ScreenColumns(), panel.helpRow, cover)) &&
               SaveArea(panel.left, panel.top, right, bottom, cover);
  if (saved && panel.shadow) {
    // The same two strips that DrawMenu recolours; change them together, or part of the shadow
    // stays behind after removal.
    saved = SaveArea(panel.left + 2, bottom + 1, right + 2, bottom + 1, cover) &&
            SaveArea(right + 1, panel.top + 1, right + 2, bottom, cover);
  }
  if (!saved) cover.clear();
  return saved;
}

}  // namespace

// ItemAt uses this too, so clicks match the drawing. With left 10, top 5 and displayPosition 3, a
// horizontal item starts at column 13, row 6, a vertical one at column 11, row 8.
CursorPlace ItemPlace(const MenuPanel& panel, const MenuItem& item) {
  if (panel.orientation == MenuOrientation::kHorizontal) return CursorPlace{panel.left + item.displayPosition, panel.top + 1};
  return CursorPlace{panel.left + 1, panel.top + item.displayPosition};
}

// Returns false before changing any cell. Call it only while the menu is off the screen, since a
// second call would save the menu's own cells as background.
bool DrawMenu(Menu& menu) {
  const MenuPanel& panel = menu.panels.front();
  if (!SaveCover(panel, menu.cover)) return false;
  if (panel.helpRow > 0) {
    TheScreen().Fill(1, panel.helpRow, ScreenColumns(), panel.helpRow, Cell{U' ', panel.colours[kMenuHelp]});
  }
  if (panel.grow) Grow(panel, menu.growDelayMs);
  DrawFramedBox(panel, panel.left, panel.top, panel.Right(), panel.Bottom());
  DrawHeader(panel);
  if (panel.shadow) {
    const Attr shadow = panel.colours[kMenuShadow];
    Recolour(panel.left + 2, panel.Bottom() + 1, panel.Right() + 2, panel.Bottom() + 1, shadow);
    Recolour(panel.Right() + 1, panel.top + 1, panel.Right() + 2, panel.Bottom(), shadow);
  }
  DrawMenuItems(menu);
  return true;
}

void DrawMenuItems(const Menu& menu) {
  const MenuPanel& panel = menu.panels.front();
  for (std::size_t i = 0; i < panel.items.size(); ++i) DrawItem(panel, panel.items[i], i == menu.highlighted);
  if (panel.helpRow > 0) {
    std::u32string help = panel.items[menu.highlighted].help;
    // Blanks up to the screen's width wipe the previous item's longer help; PutText cuts a text
    // that is too long.
    help.resize(static_cast<std::size_t>(std::max<int>(ScreenColumns(), help.size())), U' ');
    TheScreen().PutText(1, panel.helpRow, help, panel.colours[kMenuHelp]);
  }
}

void UncoverMenu(Menu& menu) {
  for (auto area = menu.cover.rbegin(); area != menu.cover.rend(); ++area) {
    RestoreScreenBlock(area->x1, area->y1, area->x2, area->y2, area->block);
  }
  // Emptied so that the next DrawMenu starts a new cover.
  menu.cover.clear();
}

}  // namespace textui
