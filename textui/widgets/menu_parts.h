// The inside of a bar menu, shared by the menu's building and choosing code
// (menu.cpp) and its drawing code (menu_draw.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "textui/widgets/menu.h"
#include "textui/widgets/window.h"

namespace textui {

struct MenuItem {
  std::u32string name;
  int displayPosition = 0;  // columns (rows for a vertical panel) inside the frame
  int selectPosition = 0;   // 1-based letter of the name that selects the item; 0: none
  std::int32_t key = 0;
  std::u32string help;
};

// The one framed window that holds the items.
struct MenuPanel {
  int left = 1;
  int top = 1;
  int helpRow = 0;  // 0: no help row
  MenuOrientation orientation = MenuOrientation::kHorizontal;
  std::array<char32_t, 6> frame{};  // top-left, bottom-left, top-right, bottom-right, horizontal, vertical
  MenuColours colours{};
  std::u32string header;
  bool grow = false;
  bool shadow = false;
  int width = 0;  // frame included; 0 until set or derived from the items
  std::vector<MenuItem> items;

  int Right() const { return left + width - 1; }
  int Bottom() const;
};

// One rectangle the menu saved before drawing over it.
struct SavedArea {
  int x1, y1, x2, y2;
  ScreenBlockPtr block;
};

class Menu {
 public:
  std::vector<MenuPanel> panels;  // at most one: the bar of this toolkit has no submenus
  bool building = false;          // a panel was added and not yet ended
  std::size_t highlighted = 0;
  int growDelayMs = 0;
  bool onScreen = false;
  std::vector<SavedArea> cover;  // help row, window, shadow: in the order saved
};

// The screen cell of an item's first letter.
CursorPlace ItemPlace(const MenuPanel& panel, const MenuItem& item);

// Draws the whole menu (help row, growing effect, window, shadow, items)
// after saving what it covers into menu.cover. False, with the screen as it
// was, when a save fails for lack of memory.
bool DrawMenu(Menu& menu);
// Redraws the item row and the help text for the current highlight.
void DrawMenuItems(const Menu& menu);
// Puts back what DrawMenu covered, newest first, and releases the saves.
void UncoverMenu(Menu& menu);

}  // namespace textui
