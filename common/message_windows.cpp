// The message windows: one table row per window, one routine that shows any row.
#include "common/message_windows.h"

#include <algorithm>
#include <string_view>

#include "textui/core/cell.h"
#include "textui/platform/toolkit.h"
#include "textui/widgets/window.h"

namespace common {

namespace {

struct MessageWindow {
  int x1, y1, x2, y2;
  textui::Attr windowAttr, frameAttr, headerAttr, textAttr;
  std::string_view header;
  std::string row1;
  std::string_view row2;  // empty: the window has one text row
  std::vector<std::string> details = {};  // more rows below, the window grown by as many
};

// The most detail rows a window shows, so that it stays on the screen.
constexpr std::size_t kMostDetailRows = 8;

// The "**ERROR**" windows share corners and colours; only the text differs.
MessageWindow ErrorWindow(std::string text, std::vector<std::string> details = {}) {
  return {10, 11, 70, 13, 0x4E, 0x4E, 0x4F, 0x4F, "**ERROR**", std::move(text), {}, std::move(details)};
}

// The same window on rows 5 to 7, above the rows 12 to 24 where trovex runs
// the outside programs, so that their complaint stays in sight.
MessageWindow ErrorWindowAboveOutput(std::string text) {
  MessageWindow window = ErrorWindow(std::move(text));
  window.y1 = 5;
  window.y2 = 7;
  return window;
}

// A detail cut to the window's width from the left: a path's end tells most.
std::string FitToWidth(const std::string& text, int width) {
  const auto room = static_cast<std::size_t>(std::max(width - 2, 4));
  if (text.size() <= room) return "  " + text;
  return "  ..." + text.substr(text.size() - (room - 3));
}

void Show(const MessageWindow& window) {
  const std::size_t details = std::min(window.details.size(), kMostDetailRows);
  const int y2 = window.y2 + static_cast<int>(details);
  if (!textui::OpenFramedWindow(window.x1, window.y1, window.x2, y2, window.windowAttr, window.frameAttr,
                                window.headerAttr, window.header)) {
    return;
  }
  // Each text row is written from column 1, its leading blanks included.
  textui::WriteInWindow(window.row1, 1, 1, window.textAttr);
  int row = 2;
  if (!window.row2.empty()) textui::WriteInWindow(window.row2, row++, 1, window.textAttr);
  const int width = window.x2 - window.x1 - 1;
  for (std::size_t i = 0; i < details; ++i) {
    textui::WriteInWindow(FitToWidth(window.details[i], width), row++, 1, window.textAttr);
  }
  textui::WaitKey();
  textui::CloseTopWindow();
}

}  // namespace

void ShowNotFoundMessage() { Show(ErrorWindow("     Sub-Directory Not Found.  Hit any key to continue")); }

void ShowNoSpaceMessage() { Show(ErrorWindow("  Insufficient Disk Space.  Hit any key to continue...")); }

void ShowArchiveExistsMessage() {
  Show({5, 12, 75, 15, 0x1E, 0x1E, 0x1F, 0x1F, "*** .DRS File Exists ***",
        "    A .DRS File Exists.  Only New or modified Files will be Added.",
        "                  Press any key to continue...... "});
}

void ShowNothingErasedMessage() { ShowNothingErasedBecause({}); }

void ShowNothingErasedBecause(const std::vector<std::string>& details) {
  Show(ErrorWindow("  Archive check failed, Nothing Erased.  Hit any key...", details));
}

void ShowNotAllErasedMessage(const std::vector<std::string>& details) {
  Show(ErrorWindow("  Not everything was erased; files left:  Hit any key...", details));
}

void ShowOutOfMemoryMessage() { Show(ErrorWindow("  Memory ran short, Nothing Erased.  Hit any key...")); }

void ShowNoInterpreterMessage() {
  Show(ErrorWindow("  COMSPEC can't be run, Nothing Done.  Hit any key..."));
}

void ShowNoEraseInterpreterMessage() {
  Show(ErrorWindow("  DOSCMD beside Trovex can't be run, Nothing Done.  Hit any key..."));
}

void ShowToolMissingMessage(std::string_view tool) {
  Show(ErrorWindow("  " + std::string(tool) + " can't be found, Nothing Done.  Hit any key..."));
}

void ShowInterruptedMessage() { Show(ErrorWindow("  Interrupted: nothing more erased.  Hit any key...")); }

void ShowArchiveNotAFileMessage() { Show(ErrorWindow("  The .DRS File is no regular file.  Hit any key...")); }

void ShowScriptNotAFileMessage() { Show(ErrorWindow("  SUBDEL.BAT here is no regular file.  Hit any key...")); }

void ShowRestoreIncompleteMessage() {
  Show(ErrorWindowAboveOutput("  UnTrovex did not complete.  Hit any key to continue..."));
}

void ShowListingIncompleteMessage() {
  Show(ErrorWindowAboveOutput("  .DRS Listing did not complete.  Hit any key..."));
}

void ShowBusyMessage() { Show(ErrorWindow("  Another Trovex is at work here.  Hit any key...")); }

void ShowScriptOfAnotherUserMessage() { Show(ErrorWindow("  SUBDEL.BAT here is another user's.  Hit any key...")); }

void ShowScriptInTheWayMessage() {
  Show(ErrorWindow("  A SUBDEL.BAT of yours is in the way.  Hit any key..."));
}

void ShowListingInTheWayMessage() {
  Show(ErrorWindow("  A DRS.LST of yours is in the way.  Hit any key..."));
}

}  // namespace common
