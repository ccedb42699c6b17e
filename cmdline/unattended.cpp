// The unattended shrink and restore: the steps of the interactive operations
// without their windows, every outside program on the full screen.
#include "cmdline/unattended.h"

#include "common/commands.h"
#include "common/erase_script.h"
#include "common/file_size.h"
#include "common/message_windows.h"
#include "common/subdirectory.h"
#include "host/dos_search.h"
#include "textui/runner.h"
#include "textui/screen.h"

namespace cmdline {

namespace {

using common::Subdirectory;

// The insufficient-space way out: neither the archiver (when it has not run)
// nor the erase script runs, and the tree keeps all its files.
ExitStatus InsufficientSpace() {
  common::ShowNoSpaceMessage();
  common::LeaveAndDropEraseScript();
  textui::ResetScreenAfterRun();
  return kNoSpace;
}

// The update branch: the subdirectory already holds its archive. The outside
// programs' output stays on the screen; no completion line.
ExitStatus UpdateArchive(const Subdirectory& subdirectory) {
  common::ShowArchiveExistsMessage();
  if (!common::EnoughSpaceToUpdate(common::ArchiveFileName(subdirectory))) return InsufficientSpace();
  const int archiverStatus = textui::RunCommand(common::UpdateArchiveCommand(subdirectory));
  // Change to "..", run "SUBDEL", erase SUBDEL.BAT: only after the archive check.
  const bool erased = common::CheckAndRunEraseScript(subdirectory, archiverStatus);
  textui::ResetScreenAfterRun();
  return erased ? kDone : kNothingErased;
}

// The new-archive branch: no archive in the subdirectory yet.
ExitStatus MakeNewArchive(const Subdirectory& subdirectory) {
  const int archiverStatus = textui::RunCommand(common::NewArchiveCommand(subdirectory));
  if (!host::FileExists(common::ArchiveFileName(subdirectory))) return InsufficientSpace();
  // Change to "..", run "SUBDEL", erase SUBDEL.BAT: only after the archive check.
  const bool erased = common::CheckAndRunEraseScript(subdirectory, archiverStatus);
  textui::ResetScreenAfterRun();
  if (!erased) return kNothingErased;
  textui::ClearScreen();
  textui::WriteLine("Trovex Processing Complete!");
  return kDone;
}

}  // namespace

ExitStatus ArchiveFromCommandLine(std::string_view name) {
  // A blank name, one that is refused, or one that can't be entered.
  std::optional<Subdirectory> subdirectory = common::EnterSubdirectory(name);
  if (!subdirectory) {
    common::ShowNotFoundMessage();
    return kNotFound;
  }
  // "TREEWIPE >..\SUBDEL.BAT", under the lock on the directory above, which
  // is held until this operation ends.
  common::ParentLock lock;
  switch (common::WriteEraseScript(lock)) {
    case common::ScriptStart::kWritten: break;
    case common::ScriptStart::kNotWritten: return InsufficientSpace();
    case common::ScriptStart::kBusy:
    case common::ScriptStart::kInTheWay: common::LeaveSubdirectory(); return kRefused;
  }
  if (host::FileExists(common::ArchiveFileName(*subdirectory))) return UpdateArchive(*subdirectory);
  return MakeNewArchive(*subdirectory);
}

ExitStatus RestoreFromCommandLine(std::string_view name) {
  std::optional<Subdirectory> subdirectory = common::EnterSubdirectory(name);
  if (!subdirectory) {
    common::ShowNotFoundMessage();
    return kNotFound;
  }
  const int extractorStatus = textui::RunCommand(common::RestoreCommand(*subdirectory));
  common::LeaveSubdirectory();
  textui::ResetScreenAfterRun();
  // A failed extraction leaves the extractor's complaint on the screen.
  if (extractorStatus != 0) return kExtractionFailed;
  textui::ClearScreen();
  textui::WriteLine("UnTrovex Processing Complete!");
  return kDone;
}

}  // namespace cmdline
