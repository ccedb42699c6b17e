// The bar menu: building it, and answering the keyboard while a choice runs.
#include "textui/widgets/menu.h"

#include <algorithm>
#include <new>
#include <optional>

#include "textui/core/screen_buffer.h"
#include "textui/platform/hidden_cursor.h"
#include "textui/platform/mouse_reports.h"
#include "textui/platform/toolkit.h"
#include "textui/platform/toolkit_state.h"
#include "textui/widgets/line_editor.h"
#include "textui/widgets/menu_parts.h"

namespace textui {

namespace {

int lastMenuCommand = kMenuEscaped;

constexpr char32_t kCtrlC = 0x03, kCtrlD = 0x04, kCtrlE = 0x05, kCtrlQ = 0x11, kCtrlR = 0x12,
                   kCtrlS = 0x13, kCtrlX = 0x18;

// The panel being built, or null when none is open.
MenuPanel* OpenPanel(Menu& menu) { return menu.building ? &menu.panels.back() : nullptr; }

// Where the highlight goes for a key, or nothing for keys that don't move it.
enum class Move { kNone, kPrevious, kNext, kFirst, kLast };

Move MoveFor(const MenuPanel& panel, Key key) {
  const bool horizontal = panel.orientation == MenuOrientation::kHorizontal;
  const bool isChar = key.code == KeyCode::kChar;
  if (horizontal && (key.code == KeyCode::kLeft || (isChar && key.ch == kCtrlS))) return Move::kPrevious;
  if (horizontal && (key.code == KeyCode::kRight || (isChar && key.ch == kCtrlD))) return Move::kNext;
  if (!horizontal && (key.code == KeyCode::kUp || (isChar && key.ch == kCtrlE))) return Move::kPrevious;
  if (!horizontal && (key.code == KeyCode::kDown || (isChar && key.ch == kCtrlX))) return Move::kNext;
  if (key.code == KeyCode::kHome) return Move::kFirst;
  if (key.code == KeyCode::kEnd) return Move::kLast;
  return Move::kNone;
}

// The second key of Ctrl-Q: R (or Ctrl-R) goes to the first item, C (or
// Ctrl-C) to the last; a letter counts in either case.
Move MoveAfterCtrlQ(Key second) {
  if (second.code != KeyCode::kChar) return Move::kNone;
  const char32_t ch = second.ch;
  if (ch == kCtrlR || UpcaseChar(ch) == U'R') return Move::kFirst;
  if (ch == kCtrlC || UpcaseChar(ch) == U'C') return Move::kLast;
  return Move::kNone;
}

std::size_t Moved(std::size_t from, std::size_t count, Move move) {
  switch (move) {
    case Move::kPrevious: return from == 0 ? count - 1 : from - 1;
    case Move::kNext: return from + 1 == count ? 0 : from + 1;
    case Move::kFirst: return 0;
    case Move::kLast: return count - 1;
    case Move::kNone: break;
  }
  return from;
}

// The first item from the left whose select letter is ch, case ignored.
std::optional<std::size_t> ItemSelectedBy(const MenuPanel& panel, char32_t ch) {
  if (ch < 0x20) return std::nullopt;  // control keys are never select letters
  const char32_t wanted = UpcaseChar(ch);
  for (std::size_t i = 0; i < panel.items.size(); ++i) {
    const MenuItem& item = panel.items[i];
    const int at = item.selectPosition;
    if (at >= 1 && at <= static_cast<int>(item.name.size()) && UpcaseChar(item.name[at - 1]) == wanted) return i;
  }
  return std::nullopt;
}

// The item whose name covers the cell, if any.
std::optional<std::size_t> ItemAt(const MenuPanel& panel, CursorPlace cell) {
  for (std::size_t i = 0; i < panel.items.size(); ++i) {
    const CursorPlace first = ItemPlace(panel, panel.items[i]);
    const int length = static_cast<int>(panel.items[i].name.size());
    if (cell.row == first.row && cell.column >= first.column && cell.column < first.column + length) return i;
  }
  return std::nullopt;
}

// Runs the keyboard loop of a drawn menu until Enter, a select letter, a
// click on an item or Esc.
void HandleKeys(Menu& menu) {
  const MenuPanel& panel = menu.panels.front();
  const std::size_t count = panel.items.size();
  for (;;) {
    const Key key = WaitKeyOrMouse();  // presents what changed first
    // Ctrl+Right, Alt+T and the like are keys of their own, which the menu does not bind.
    if (key.modifiers != 0) continue;
    Move move = MoveFor(panel, key);
    if (key.code == KeyCode::kChar && key.ch == kCtrlQ) move = MoveAfterCtrlQ(WaitKey());
    if (move != Move::kNone) {
      menu.highlighted = Moved(menu.highlighted, count, move);
      DrawMenuItems(menu);
      continue;
    }
    if (key.code == KeyCode::kEnter) {
      lastMenuCommand = kMenuSelected;
      return;
    }
    if (key.code == KeyCode::kEscape) {
      lastMenuCommand = kMenuEscaped;
      return;
    }
    std::optional<std::size_t> chosen;
    if (key.code == KeyCode::kChar) chosen = ItemSelectedBy(panel, key.ch);
    if (key.code == KeyCode::kMouseClick) chosen = ItemAt(panel, key.at);
    if (chosen) {
      menu.highlighted = *chosen;
      DrawMenuItems(menu);
      lastMenuCommand = kMenuSelected;
      return;
    }
    // Every other key (Up, Down, Ctrl-W, Ctrl-Z, F1, unknown letters, the
    // wheel, a click beside the items) does nothing.
  }
}

}  // namespace

int MenuPanel::Bottom() const {
  if (orientation == MenuOrientation::kHorizontal) return top + 2;
  int lastRow = 0;
  for (const MenuItem& item : items) lastRow = std::max(lastRow, item.displayPosition);
  return top + lastRow + 1;
}

void MenuDeleter::operator()(Menu* menu) const { delete menu; }

MenuPtr CreateMenu() {
  if (AllocationRefused()) return nullptr;
  return MenuPtr(new (std::nothrow) Menu);
}

bool AddMenuPanel(Menu& menu, int left, int top, int helpRow, MenuOrientation orientation,
                  std::u32string_view frameChars, const MenuColours& colours, std::string_view header) {
  if (!menu.panels.empty() || frameChars.size() < 6) return false;
  if (AllocationRefused()) return false;
  MenuPanel panel;
  panel.left = left;
  panel.top = top;
  panel.helpRow = helpRow;
  panel.orientation = orientation;
  std::copy_n(frameChars.begin(), 6, panel.frame.begin());
  panel.colours = colours;
  panel.header = DecodeUtf8(header);
  menu.panels.push_back(std::move(panel));
  menu.building = true;
  return true;
}

void SetPanelEffects(Menu& menu, bool grow, bool shadow, bool /*sound*/) {
  // The terminal has no speaker to sound during the growing effect.
  if (MenuPanel* panel = OpenPanel(menu)) {
    panel->grow = grow;
    panel->shadow = shadow;
  }
}

void SetPanelWidth(Menu& menu, int width) {
  if (MenuPanel* panel = OpenPanel(menu)) panel->width = std::max(width, 2);
}

bool AddMenuItem(Menu& menu, std::string_view name, int displayPosition, int selectPosition, std::int32_t key,
                 std::string_view help) {
  MenuPanel* panel = OpenPanel(menu);
  if (panel == nullptr || AllocationRefused()) return false;
  panel->items.push_back(MenuItem{DecodeUtf8(name), displayPosition, selectPosition, key, DecodeUtf8(help)});
  return true;
}

bool EndMenuPanel(Menu& menu) {
  MenuPanel* panel = OpenPanel(menu);
  if (panel == nullptr) return false;
  if (panel->width == 0) {
    // No width was set: just wide enough for every item and the frame.
    int widest = 0;
    for (const MenuItem& item : panel->items) {
      const int length = static_cast<int>(item.name.size());
      widest = std::max(widest, panel->orientation == MenuOrientation::kHorizontal
                                    ? item.displayPosition + length
                                    : length + 1);
    }
    panel->width = widest + 2;
  }
  menu.building = false;
  return true;
}

void ResetMenuSelection(Menu& menu) {
  menu.highlighted = 0;
  if (menu.onScreen) DrawMenuItems(menu);
}

void SetMenuGrowDelay(Menu& menu, int milliseconds) { menu.growDelayMs = std::max(milliseconds, 0); }

std::int32_t ChooseFromMenu(Menu& menu) {
  lastMenuCommand = kMenuEscaped;
  if (menu.panels.empty() || menu.building || menu.panels.front().items.empty()) return 0;
  const MenuPanel& panel = menu.panels.front();
  menu.highlighted = std::min(menu.highlighted, panel.items.size() - 1);
  HiddenCursor hidden;
  const MouseReports mouse;
  if (!menu.onScreen) {
    // Without the memory to save what the menu covers, the choice ends as
    // escaped, so a caller's loop ends instead of trying again.
    if (!DrawMenu(menu)) return panel.items[menu.highlighted].key;
    menu.onScreen = true;
  }
  HandleKeys(menu);
  return panel.items[menu.highlighted].key;
}

int LastMenuCommand() { return lastMenuCommand; }

void RemoveMenu(Menu& menu) {
  if (!menu.onScreen) return;
  UncoverMenu(menu);
  menu.onScreen = false;
  Refresh();
}

void ReleaseMenu(MenuPtr& menu) { menu.reset(); }

}  // namespace textui
