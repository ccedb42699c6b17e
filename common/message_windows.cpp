// The message windows: one table row per window, one routine that shows any row.
#include "common/message_windows.h"

#include <algorithm>
#include <string_view>
#include <utility>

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
  std::string failure = {};  // an error window's message, for a log; empty for the others
};

// An error window's text row: its message between the lead blanks and the
// prompt for a key.
struct ErrorText {
  std::string_view lead = "  ";
  std::string message;
  std::string_view prompt = "Hit any key...";
};

// Error windows shown in plain mode, where no one may see them.
std::vector<ShownError>& ShownErrors() {
  static std::vector<ShownError> shown;
  return shown;
}

// The message as a log line has it: without its closing "." or ":".
std::string LogMessage(std::string message) {
  if (!message.empty() && (message.back() == '.' || message.back() == ':')) message.pop_back();
  return message;
}

// The most detail rows a window shows, so that it stays on the screen.
constexpr std::size_t kMostDetailRows = 8;

// The "**ERROR**" windows share corners and colours; only the text differs.
MessageWindow ErrorWindow(const ErrorText& text, std::vector<std::string> details = {}) {
  std::string row = std::string(text.lead) + text.message + "  " + std::string(text.prompt);
  return {10, 11, 70, 13, 0x4E, 0x4E, 0x4F, 0x4F, "**ERROR**", std::move(row), {}, std::move(details),
          LogMessage(text.message)};
}

// A detail cut to the window's width from the left: a path's end tells most.
std::string FitToWidth(const std::string& text, int width) {
  const auto room = static_cast<std::size_t>(std::max(width - 2, 4));
  if (text.size() <= room) return "  " + text;
  return "  ..." + text.substr(text.size() - (room - 3));
}

void Show(const MessageWindow& window) {
  if (!window.failure.empty() && textui::PlainMode()) ShownErrors().push_back({window.failure, window.details});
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

std::vector<ShownError> TakeShownErrors() { return std::exchange(ShownErrors(), {}); }

void ShowNotFoundMessage() {
  Show(ErrorWindow({"     ", "Sub-Directory Not Found.", "Hit any key to continue"}));
}

void ShowNoSpaceMessage() {
  Show(ErrorWindow({.message = "Insufficient Disk Space.", .prompt = "Hit any key to continue..."}));
}

void ShowArchiveExistsMessage() {
  Show({5, 12, 75, 15, 0x1E, 0x1E, 0x1F, 0x1F, "*** .DRS File Exists ***",
        "    A .DRS File Exists.  Only New or modified Files will be Added.",
        "                  Press any key to continue...... "});
}

void ShowNothingErasedMessage() { ShowNothingErasedBecause({}); }

void ShowNothingErasedBecause(const std::vector<std::string>& details) {
  Show(ErrorWindow({.message = "Archive check failed, Nothing Erased."}, details));
}

void ShowProgramFailedMessage(std::string_view program, const std::vector<std::string>& details) {
  Show(ErrorWindow({.message = std::string(program) + " failed, Nothing Erased."}, details));
}

void ShowCantWriteMessage(std::string_view what, const std::vector<std::string>& details) {
  Show(ErrorWindow({.message = std::string(what) + " can't be written."}, details));
}

void ShowNotAllErasedMessage(const std::vector<std::string>& details) {
  Show(ErrorWindow({.message = "Not everything was erased; files left:"}, details));
}

void ShowOutOfMemoryMessage() { Show(ErrorWindow({.message = "Memory ran short, Nothing Erased."})); }

void ShowNoInterpreterMessage() { Show(ErrorWindow({.message = "COMSPEC can't be run, Nothing Done."})); }

void ShowNotAnInterpreterMessage() { Show(ErrorWindow({.message = "COMSPEC is no DOS interpreter."})); }

void ShowNoEraseInterpreterMessage() {
  Show(ErrorWindow({.message = "Trovex's own DOSCMD can't be run, Nothing Done."}));
}

void ShowToolMissingMessage(std::string_view tool) {
  Show(ErrorWindow({.message = std::string(tool) + " can't be found, Nothing Done."}));
}

void ShowInterruptedMessage() { Show(ErrorWindow({.message = "Interrupted: nothing more erased."})); }

void ShowArchiveNotAFileMessage() { Show(ErrorWindow({.message = "The .DRS File is no regular file."})); }

void ShowScriptNotAFileMessage() { Show(ErrorWindow({.message = "SUBDEL.BAT here is no regular file."})); }

void ShowBusyMessage() { Show(ErrorWindow({.message = "Another Trovex is at work here."})); }

void ShowScriptOfAnotherUserMessage() { Show(ErrorWindow({.message = "SUBDEL.BAT here is another user's."})); }

void ShowScriptInTheWayMessage() { Show(ErrorWindow({.message = "A SUBDEL.BAT of yours is in the way."})); }

void ShowListingInTheWayMessage() { Show(ErrorWindow({.message = "A DRS.LST of yours is in the way."})); }

}  // namespace common
