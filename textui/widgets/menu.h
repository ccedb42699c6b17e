// The bar menu: panels of items with a frame, eight colours, a header, a
// help row, a growing effect and a recolouring shadow.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "textui/core/cell.h"

namespace textui {

enum class MenuOrientation { kHorizontal, kVertical };

// Indexes into the eight menu colours.
enum MenuColour { kMenuFrame, kMenuHeader, kMenuBody, kMenuHighlight, kMenuSelectLetter, kMenuHelp,
                  kMenuDisabled, kMenuShadow };
using MenuColours = std::array<Attr, 8>;

// The commands that end a choice, as LastMenuCommand reports them.
inline constexpr int kMenuSelected = 9;
inline constexpr int kMenuEscaped = 8;

class Menu;
// Frees a menu; lets MenuPtr be held and destroyed where Menu is not defined.
struct MenuDeleter {
  void operator()(Menu* menu) const;
};
using MenuPtr = std::unique_ptr<Menu, MenuDeleter>;

// A new empty menu (no extra selection keys, no item text routine); an empty
// pointer when memory runs short. The builders below return false then.
MenuPtr CreateMenu();
// frameChars: top-left, bottom-left, top-right, bottom-right, horizontal, vertical.
bool AddMenuPanel(Menu& menu, int left, int top, int helpRow, MenuOrientation orientation,
                  std::u32string_view frameChars, const MenuColours& colours, std::string_view header);
void SetPanelEffects(Menu& menu, bool grow, bool shadow, bool sound);
void SetPanelWidth(Menu& menu, int width);
bool AddMenuItem(Menu& menu, std::string_view name, int displayPosition, int selectPosition, std::int32_t key,
                 std::string_view help);
bool EndMenuPanel(Menu& menu);
void ResetMenuSelection(Menu& menu);
void SetMenuGrowDelay(Menu& menu, int milliseconds);

// Draws the menu if it is not on the screen, handles keys until a choice
// ends, returns the highlighted item's key. The menu stays on the screen.
// A click on an item chooses it, as its select letter does.
std::int32_t ChooseFromMenu(Menu& menu);
// The command that ended the last choice: kMenuSelected or kMenuEscaped.
int LastMenuCommand();
// Takes the menu, its shadow and help row off the screen, putting back what they covered.
void RemoveMenu(Menu& menu);
// Frees the menu whether or not it is on the screen; the screen does not change.
void ReleaseMenu(MenuPtr& menu);

}  // namespace textui
