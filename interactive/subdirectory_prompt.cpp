// The prompt sequence shared by the archive, restore and view operations.
#include "interactive/subdirectory_prompt.h"

#include <string>

#include "common/commands.h"
#include "common/message_windows.h"
#include "interactive/screen_layout.h"
#include "textui/platform/runner.h"
#include "textui/widgets/line_editor.h"

namespace trovex {

namespace {

// The field keeps the 8 cells of a DOS name, but takes any name the host
// has (up to 255 characters), scrolling sideways.
constexpr textui::FieldSize kNameField = {8, 255};
constexpr textui::Attr kPromptAttr = 0x2F;  // bright white on green
constexpr textui::Attr kFieldAttr = 0x78;   // dark grey on light grey

}  // namespace

std::optional<EnteredSubdirectory> PromptAndEnter(const PromptWindow& window) {
  textui::ScreenBlockPtr listing;
  if (!textui::SaveScreenBlock(kListing.x1, kListing.y1, kListing.x2, kListing.y2, listing)) return std::nullopt;
  textui::RunCommandInWindow(common::DirectoryListCommand(), kListing.x1, kListing.y1, kListing.x2, kListing.y2,
                             kListingAttr);
  if (!textui::OpenFramedWindow(window.x1, window.y1, window.x2, window.y2, kPromptAttr, kPromptAttr, kFieldAttr,
                                window.header)) {
    return std::nullopt;
  }
  textui::EditRelativeToWindow(true);
  textui::EditForceUpperCase(true);
  std::string name = "       ";
  bool escaped = false;
  textui::ReadLineField(window.prompt, 1, 3, kNameField, kPromptAttr, kFieldAttr, kFieldAttr, escaped, name);
  if (escaped) {
    textui::CloseTopWindow();
    return std::nullopt;
  }
  // A blank name is refused like one that can't be entered.
  std::optional<common::Subdirectory> entered = common::EnterSubdirectory(name);
  if (!entered) {
    textui::CloseTopWindow();
    common::ShowNotFoundMessage();
    return std::nullopt;
  }
  return EnteredSubdirectory{std::move(*entered), std::move(listing)};
}

void LeaveAndClosePrompt() {
  common::LeaveSubdirectory();
  textui::CloseTopWindow();
}

}  // namespace trovex
