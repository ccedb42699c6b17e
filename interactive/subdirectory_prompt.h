// The opening steps of the archive, restore and view operations: the listing
// of the subdirectories in the lower screen, the prompt window, the name, and
// the change into the subdirectory.
#pragma once

#include <optional>
#include <string_view>

#include "common/subdirectory.h"
#include "textui/widgets/window.h"

namespace trovex {

// The prompt window of one operation (green, with a grey header).
struct PromptWindow {
  int x1, y1, x2, y2;
  std::string_view header;
  std::string_view prompt;  // shown at row 1, column 3 of the window's inside
};

// What the opening steps leave to the operation: the current directory is
// the subdirectory, the prompt window is the top window, and the screen rows
// under the listing are saved in `listing`, not yet put back.
struct EnteredSubdirectory {
  common::Subdirectory subdirectory;
  textui::ScreenBlockPtr listing;
};

// Runs the opening steps. nullopt when the operation ends there: a block or
// the window could not be made, the user escaped, or the name is empty or no
// subdirectory that may be used ("Sub-Directory Not Found" shown); the prompt
// window is then closed again (when it was opened) and nothing else changed.
std::optional<EnteredSubdirectory> PromptAndEnter(const PromptWindow& window);

// Undoes a successful PromptAndEnter when the operation can't go on: changes
// back to the directory above and closes the prompt window.
void LeaveAndClosePrompt();

}  // namespace trovex
