// "Trovex": shrinks a subdirectory into its .DRS archive. The tree is packed
// (a new archive, or new and changed files added to the one there), then the
// erase script written beforehand erases the tree's other files, but only
// once the archive is known to hold every one of them.
#include <string>

#include "common/commands.h"
#include "common/erase_script.h"
#include "common/file_size.h"
#include "common/message_windows.h"
#include "host/dos_search.h"
#include "interactive/operations.h"
#include "interactive/screen_layout.h"
#include "interactive/subdirectory_prompt.h"
#include "textui/runner.h"
#include "textui/window.h"

namespace trovex {

namespace {

constexpr PromptWindow kArchivePrompt = {20, 8, 60, 10, "Which Sub-Directory do you wish to ZIP?",
                                         "Sub-Directory Name: "};

// Runs an archiver command in the lower rectangle; returns its exit status.
int RunArchiver(const std::string& command) {
  return textui::RunCommandInWindow(command, kListing.x1, kListing.y1, kListing.x2, kListing.y2, kListingAttr);
}

// Saves the whole screen before the archiver runs. When that fails, what the
// operation did is undone: the prompt closed, back in the directory above,
// the erase script erased.
bool SaveWholeScreen(textui::ScreenBlockPtr& block) {
  if (textui::SaveScreenBlock(1, 1, textui::ScreenColumns(), textui::ScreenRows(), block)) return true;
  textui::CloseTopWindow();
  common::LeaveAndDropEraseScript();
  return false;
}

// After the archiver: the checked erase, the screen put back, the prompt closed.
void EraseAndFinish(const common::Subdirectory& subdirectory, int archiverStatus, textui::ScreenBlockPtr& screen) {
  common::CheckAndRunEraseScript(subdirectory, archiverStatus);
  textui::RestoreScreenBlock(1, 1, textui::ScreenColumns(), textui::ScreenRows(), screen);
  textui::CloseTopWindow();
  textui::ResetScreenAfterRun();
}

// No room to update the archive, or the archiver made none: the tree stays whole.
void InsufficientSpaceWayOut() {
  common::ShowNoSpaceMessage();
  textui::CloseTopWindow();
  common::LeaveAndDropEraseScript();
  textui::ResetScreenAfterRun();
}

void UpdateArchive(const common::Subdirectory& subdirectory) {
  common::ShowArchiveExistsMessage();
  if (!common::EnoughSpaceToUpdate(common::ArchiveFileName(subdirectory))) {
    InsufficientSpaceWayOut();
    return;
  }
  const std::string command = common::UpdateArchiveCommand(subdirectory);
  textui::ScreenBlockPtr screen;
  if (!SaveWholeScreen(screen)) return;
  // The listing block is not put back first: the output runs on over it.
  int status = RunArchiver(command);
  EraseAndFinish(subdirectory, status, screen);
}

void MakeNewArchive(EnteredSubdirectory& entered) {
  textui::RestoreScreenBlock(kListing.x1, kListing.y1, kListing.x2, kListing.y2, entered.listing);
  const std::string command = common::NewArchiveCommand(entered.subdirectory);
  textui::ScreenBlockPtr screen;
  if (!SaveWholeScreen(screen)) return;
  int status = RunArchiver(command);
  if (!host::FileExists(common::ArchiveFileName(entered.subdirectory))) {
    InsufficientSpaceWayOut();
    return;
  }
  EraseAndFinish(entered.subdirectory, status, screen);
}

}  // namespace

void ArchiveSubdirectory() {
  std::optional<EnteredSubdirectory> entered = PromptAndEnter(kArchivePrompt);
  if (!entered) return;
  // Held until SUBDEL.BAT is gone again, on every way out below.
  common::ParentLock lock;
  switch (common::WriteEraseScript(lock)) {
    case common::ScriptStart::kWritten: break;
    case common::ScriptStart::kNotWritten: InsufficientSpaceWayOut(); return;
    case common::ScriptStart::kBusy:
    case common::ScriptStart::kInTheWay: LeaveAndClosePrompt(); return;
  }
  if (host::FileExists(common::ArchiveFileName(entered->subdirectory))) {
    UpdateArchive(entered->subdirectory);
  } else {
    MakeNewArchive(*entered);
  }
}

}  // namespace trovex
