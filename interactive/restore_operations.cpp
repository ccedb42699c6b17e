// "UnTrovex" and ".DRS Viewer": the extractor recreates a subdirectory's tree
// from its archive; the archive's listing is shown in the viewer.

#include <string>

#include "common/commands.h"
#include "common/message_windows.h"
#include "common/result_line.h"
#include "host/dos_path.h"
#include "host/dos_search.h"
#include "host/file_status.h"
#include "host/runtime_error.h"
#include "interactive/operations.h"
#include "interactive/screen_layout.h"
#include "interactive/subdirectory_prompt.h"
#include "textui/platform/runner.h"
#include "textui/platform/toolkit.h"
#include "textui/widgets/window.h"

namespace trovex {

namespace {

constexpr PromptWindow kRestorePrompt = {15, 8, 65, 10, "Which Sub-Directory do you wish to UNZIP?",
                                         "     Sub-Directory Name: "};
constexpr PromptWindow kViewPrompt = {20, 8, 60, 10, "Which .DRS File do you wish to View?", ".DRS File Name: "};

// Puts the listing rows back and saves the whole screen before the outside
// programs run. When the whole screen can't be saved the operation is
// undone (back in the directory above, the prompt closed) and false returned.
bool PrepareScreen(EnteredSubdirectory& entered, textui::ScreenBlockPtr& screen) {
  textui::RestoreScreenBlock(kListing.x1, kListing.y1, kListing.x2, kListing.y2, entered.listing);
  if (textui::SaveScreenBlock(1, 1, textui::ScreenColumns(), textui::ScreenRows(), screen)) return true;
  LeaveAndClosePrompt();
  return false;
}

// The common end: back in the directory above, the screen put back, the prompt closed.
void LeaveAndFinish(textui::ScreenBlockPtr& screen) {
  common::LeaveSubdirectory();
  textui::RestoreScreenBlock(1, 1, textui::ScreenColumns(), textui::ScreenRows(), screen);
  textui::CloseTopWindow();
  textui::ResetScreenAfterRun();
}

// Erases the listing file; a failure ends the program with the run-time error report.
void EraseListing() {
  if (!host::FileExists(common::kListingFile)) return;
  if (int error = host::EraseFile(common::kListingFile); error != 0) host::ExitWithRuntimeError(error);
}

// True when anything at all lies under the listing file's name: a file, a
// FIFO (which FileExists does not see, and whose opening would block), a
// link, a directory.
bool ListingNameTaken() {
  const std::optional<std::string> hostPath = host::ToHostPath(common::kListingFile);
  return hostPath && host::LinkStatusOfPath(*hostPath).has_value();
}

}  // namespace

std::string RestoreSubdirectory() {
  std::optional<EnteredSubdirectory> entered = PromptAndEnter(kRestorePrompt);
  if (!entered) return "";
  const std::string command = common::RestoreCommand(entered->subdirectory);
  textui::ScreenBlockPtr screen;
  if (!PrepareScreen(*entered, screen)) return "";
  // A missing or damaged archive is the extractor's to report, in the
  // window; the operation goes on to its last steps. Only a restore that
  // succeeded has a result line.
  const int status =
      textui::RunCommandInWindow(command, kListing.x1, kListing.y1, kListing.x2, kListing.y2, kListingAttr);
  LeaveAndFinish(screen);
  if (status != 0) return "";
  const std::optional<common::ArchiveTotals> totals = common::ReadArchiveTotals(entered->subdirectory);
  return totals ? common::RestoreResultLine(entered->subdirectory.name, *totals) : "";
}

void ViewArchive() {
  std::optional<EnteredSubdirectory> entered = PromptAndEnter(kViewPrompt);
  if (!entered) return;
  // A DRS.LST already there is the user's own file: it is neither
  // overwritten nor erased.
  if (ListingNameTaken()) {
    common::ShowListingInTheWayMessage();
    LeaveAndClosePrompt();
    return;
  }
  const std::string command = common::ListingCommand(entered->subdirectory);
  textui::ScreenBlockPtr screen;
  if (!PrepareScreen(*entered, screen)) return;
  // A missing or damaged archive is the lister's to report; the viewer runs all the same.
  textui::RunCommand(command);
  textui::RunCommand(common::ViewListingCommand());
  EraseListing();
  LeaveAndFinish(screen);
}

}  // namespace trovex
