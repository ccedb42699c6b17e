// The main menu and its loop: a fresh bar menu on every pass, the dispatch by
// item key, and the exit screen.
#pragma once

#include "textui/widgets/menu.h"

namespace trovex {

// The keys of the menu items; they are not in item order.
enum MenuKey : int { kKeyArchive = 1, kKeyRestore = 2, kKeyView = 3, kKeyExit = 4, kKeyStatistics = 5,
                     kKeyChangeDirectory = 6 };

// Builds the main menu with the highlight on its first item. An empty
// pointer when the toolkit could not make it; the caller owns the result.
textui::MenuPtr BuildMainMenu();

// Runs the menu loop until "Exit" or Esc, then shows the exit screen.
// Returns the exit status: 0, or 1 when the menu could not be built.
int RunMainLoop();

}  // namespace trovex
