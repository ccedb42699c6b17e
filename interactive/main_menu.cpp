// The main menu: its look, its loop and the way out.
#include "interactive/main_menu.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "interactive/operations.h"
#include "interactive/screen_layout.h"
#include "textui/core/cell.h"
#include "textui/platform/toolkit.h"
#include "textui/widgets/text_output.h"
#include "textui/widgets/window.h"

namespace trovex {

namespace {

// Builds the bar menu from the kItems table and runs the loop around it. Each pass clears the
// screen, shows the last operation's result line, builds a new menu, waits for a choice and hands
// its key to Dispatch. The result string belongs to RunMainLoop and carries the line from one pass
// to the next.
constexpr std::u32string_view kFrameChars = U"╔╚╗╝═║";
constexpr textui::MenuColours kColours = {0x0E, 0x1E, 0x03, 0x1E, 0x0B, 0x0E, 0x19, 0x78};
constexpr std::string_view kHeader = "Trovex  Ver. 1.0";
constexpr int kMenuWidth = 76;
constexpr int kGrowDelayMs = 10;

struct MenuItem {
  std::string_view name;
  // Place along the bar. Each item must start past the end of the one before: "UnTrovex" at 15
  // fills 15 to 22, and the next starts at 27.
  int displayPosition;
  // Counts from 1 to the letter that selects the item: 5 in "UnTrovex" is the o, 6 in ".DRS
  // Viewer" the V. The selecting letters must stay distinct.
  int selectPosition;
  MenuKey key;
  std::string_view help;
};

constexpr MenuItem kItems[] = {
    {"Trovex", 4, 1, kKeyArchive, "ZIP a designated Sub-directory to a .DRS file."},
    {"UnTrovex", 15, 5, kKeyRestore, "Restore a Sub-directory Tree from a .DRS file."},
    {".DRS Viewer", 27, 6, kKeyView, "View the Contents of a .DRS File."},
    {"Disk Stats", 42, 1, kKeyStatistics, "Current Drive, Directory, and Bytes Available."},
    {"Change Dir", 56, 1, kKeyChangeDirectory, "Change to a new working subdirectory."},
    {"Exit", 69, 1, kKeyExit, "Exit to DOS."},
};

constexpr std::string_view kThanks = "Thank you for using Trovex!";
constexpr std::string_view kNotice[] = {
    "Trovex shrinks a subdirectory tree into the .DRS archive kept inside it,",
    "and restores the tree from it again.",
};
constexpr std::string_view kNoMenu = "Trovex: not enough memory to build the main menu.";

// Runs the operation behind a selected item; returns true for "Exit".
// result gets the line the menu screen shows next ("" for none).
bool Dispatch(std::int32_t key, std::string& result) {
  switch (key) {
    case kKeyArchive: result = ArchiveSubdirectory(); break;
    case kKeyRestore: result = RestoreSubdirectory(); break;
    case kKeyView: ViewArchive(); break;
    case kKeyExit: return true;
    case kKeyStatistics: ShowDiskStatistics(); break;
    case kKeyChangeDirectory: ChangeWorkingDirectory(); break;
    default: break;
  }
  return false;
}

void ShowExitScreen(textui::MenuPtr& menu) {
  // The menu has to leave the screen before it is released, as RemoveMenu still needs the object.
  textui::RemoveMenu(*menu);
  textui::ReleaseMenu(menu);
  textui::ClearScreen();
  textui::WriteLine(kThanks);
  textui::WriteLine("");
  for (std::string_view line : kNotice) textui::WriteLine(line);
  textui::Refresh();
}

// Rows the result takes: its last line on the result row, the ones before
// it (the notice of what the archive does not keep) above.
int ResultRows(const std::string& result) {
  return 1 + static_cast<int>(std::count(result.begin(), result.end(), '\n'));
}

// The result below the menu, written in place, so the cursor stays where
// the cleared screen put it and the next listing starts whole; each line is
// cut to its row.
void ShowResult(const std::string& result) {
  if (result.empty()) return;
  std::string_view rest = result;
  for (int row = kResultRow - ResultRows(result) + 1; row <= kResultRow; ++row) {
    const std::string_view line = rest.substr(0, rest.find('\n'));
    textui::WriteInWindow(std::string(line), row, 1, textui::TextAttribute());
    rest.remove_prefix(std::min(rest.size(), line.size() + 1));
  }
}

// The result goes once the next operation starts: it told of the last one.
void EraseResult(std::string& result) {
  if (result.empty()) return;
  const std::string blank(static_cast<std::size_t>(textui::ScreenColumns()), ' ');
  for (int row = kResultRow - ResultRows(result) + 1; row <= kResultRow; ++row) {
    textui::WriteInWindow(blank, row, 1, textui::TextAttribute());
  }
  result.clear();
}

}  // namespace

textui::MenuPtr BuildMainMenu() {
  textui::MenuPtr menu = textui::CreateMenu();
  if (!menu) return menu;
  bool built = textui::AddMenuPanel(*menu, 1, 2, 1, textui::MenuOrientation::kHorizontal, kFrameChars, kColours,
                                    kHeader);
  if (built) {
    textui::SetPanelEffects(*menu, true, true, false);
    textui::SetPanelWidth(*menu, kMenuWidth);
    for (const MenuItem& item : kItems) {
      // Once one call fails, built stays false and the remaining items are skipped.
      built = built && textui::AddMenuItem(*menu, item.name, item.displayPosition, item.selectPosition, item.key,
                                           item.help);
    }
    built = built && textui::EndMenuPanel(*menu);
  }
  if (!built) {
    // The caller learns of the failure from the empty pointer, so a half-built menu is never
    // returned.
    textui::ReleaseMenu(menu);
    return menu;
  }
  textui::ResetMenuSelection(*menu);
  textui::SetMenuGrowDelay(*menu, kGrowDelayMs);
  return menu;
}

int RunMainLoop() {
  std::string result;
  for (;;) {
    textui::ClearScreen();
    ShowResult(result);
    textui::MenuPtr menu = BuildMainMenu();
    if (!menu) {
      textui::WriteLine(kNoMenu);
      textui::Refresh();
      return 1;
    }
    std::int32_t choice = textui::ChooseFromMenu(*menu);
    int command = textui::LastMenuCommand();
    if (command == textui::kMenuSelected) EraseResult(result);
    bool exitChosen = command == textui::kMenuSelected && Dispatch(choice, result);
    if (exitChosen || command == textui::kMenuEscaped) {
      ShowExitScreen(menu);
      return 0;
    }
    // The menu's image stays until the next pass clears the screen.
    textui::ReleaseMenu(menu);
  }
}

}  // namespace trovex
