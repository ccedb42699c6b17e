// "Disk Stats" and "Change Dir": where the user is, and moving elsewhere.
#include <string>

#include "common/commands.h"
#include "host/dos_path.h"
#include "host/thousands.h"
#include "interactive/operations.h"
#include "interactive/screen_layout.h"
#include "textui/core/cell.h"
#include "textui/core/key.h"
#include "textui/platform/runner.h"
#include "textui/platform/subdirectories.h"
#include "textui/platform/toolkit.h"
#include "textui/widgets/pick.h"
#include "textui/widgets/window.h"

namespace trovex {

namespace {

constexpr textui::PickColours kPickColours = {0x0F, 0x1F, 0x1F, 0x8F, 0x0F, 0x78};

// A window of the two operations: its corners, colours and header.
struct BlueWindow {
  int x1, y1, x2, y2;
  std::string_view header;
};

// Passes the bool on unchanged. On false no window was opened, so callers return before
// WaitAndClose, which would otherwise close some other window.
bool OpenBlueWindow(const BlueWindow& window) {
  return textui::OpenFramedWindow(window.x1, window.y1, window.x2, window.y2, 0x1E, 0x1E, 0x1F, window.header);
}

// Closes whichever window is on top, so the caller's own window must still be the top one when the
// key arrives.
void WaitAndClose() {
  textui::WaitKey();
  textui::CloseTopWindow();
}

}  // namespace

void ShowDiskStatistics() {
  if (!textui::OpenFramedWindow(10, 11, 70, 16, 0x5E, 0x5F, 0x5F, "Disk Statistics")) return;
  constexpr textui::Attr kLabel = 0x5B;
  // The std::string comes first because adding a char to a bare literal would offset a pointer
  // instead of appending.
  textui::WriteInWindow(std::string("Current Logged Drive......") + host::CurrentDrive(), 1, 5, kLabel);
  textui::WriteInWindow("Current Directory........." + host::CurrentDirectory(), 2, 5, kLabel);
  // Thousands separated, as the listing below shows the same count.
  textui::WriteInWindow("Bytes Free................" + host::WithThousands(host::FreeBytes(host::CurrentDrive())), 3,
                        5, kLabel);
  textui::WriteInWindow("Press Any Key to Continue....", 4, 19, 0x5F);
  WaitAndClose();

  // Runs only after the statistics window has closed, since that window covered rows 11 to 16 and
  // the listing starts at row 12. The next window ends at row 10, so the listing stays readable
  // below it.
  textui::RunCommandInWindow(common::DirectoryListCommand(), kListing.x1, kListing.y1, kListing.x2, kListing.y2,
                             kListingAttr);
  if (!OpenBlueWindow({5, 8, 75, 10, "**Subdirectories Available**"})) return;
  textui::WriteInWindow("   Subdirectories of Current Drive.  Press Any Key to Continue...", 1, 1, 0x1F);
  WaitAndClose();
}

void ChangeWorkingDirectory() {
  if (!OpenBlueWindow({5, 8, 75, 13, "** Change to a Different Subdirectory **"})) return;
  constexpr std::string_view kInstructions[] = {
      "       Press Enter to Move to Different Subdirectories.",
      "       Press ESC when the Subdirectory you want is displayed",
      "       in the Window Title Bar.  This will be your new default ",
      "       Subdirectory.  ",
  };
  // Four lines take inside rows 1 to 4, which is all that a frame from row 8 to row 13 leaves; a
  // fifth line needs a larger y2.
  int row = 1;
  for (std::string_view line : kInstructions) textui::WriteInWindow(line, row++, 1, 0x1F);
  WaitAndClose();

  // No result is read here. The status window asks for the current directory afresh, so it shows
  // the one in force however the picker ended. SaveLastDirectory later writes that same
  // process-wide directory.
  textui::PickDirectory("", 25, 10, 10, 2, kPickColours, textui::HostSubdirectories);
  if (!OpenBlueWindow({5, 12, 75, 14, "*** Subdirectory Status ***"})) return;
  textui::WriteInWindow("Current Directory........." + host::CurrentDirectory(), 1, 5, 0x1F);
  WaitAndClose();
}

}  // namespace trovex
