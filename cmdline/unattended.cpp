// The unattended shrink and restore: the steps of the interactive operations
// without their windows, every outside program on the full screen.
#include "cmdline/unattended.h"

#include "common/commands.h"
#include "common/message_windows.h"
#include "common/shrink.h"
#include "common/subdirectory.h"
#include "textui/runner.h"
#include "textui/screen.h"

namespace cmdline {

namespace {

using common::ShrinkOutcome;

// trovexcl shows the archiver on the full screen, like every outside program.
class FullScreen final : public common::ShrinkFrontEnd {
 public:
  bool BeforeArchiver(bool) override { return true; }
  textui::CommandRun RunArchiver(const std::string& command) override { return textui::RunCommandChecked(command); }
};

ExitStatus StatusOf(ShrinkOutcome outcome) {
  switch (outcome) {
    case ShrinkOutcome::kDone: return kDone;
    case ShrinkOutcome::kNoSpace: return kNoSpace;
    case ShrinkOutcome::kNothingErased:
    case ShrinkOutcome::kArchiveNotAFile:
    case ShrinkOutcome::kAbandoned: return kNothingErased;
    case ShrinkOutcome::kRefused: return kRefused;
    case ShrinkOutcome::kInterrupted: return kInterrupted;
    case ShrinkOutcome::kNotAllErased: return kNotAllErased;
    case ShrinkOutcome::kOutOfMemory: return kOutOfMemory;
    case ShrinkOutcome::kNoInterpreter: return kNoInterpreter;
  }
  return kNothingErased;
}

}  // namespace

ExitStatus ArchiveFromCommandLine(std::string_view name) {
  // A blank name, one that is refused, or one that can't be entered.
  std::optional<common::Subdirectory> subdirectory = common::EnterSubdirectory(name);
  if (!subdirectory) {
    common::ShowNotFoundMessage();
    return kNotFound;
  }
  FullScreen screen;
  const common::ShrinkResult result = common::ShrinkSubdirectory(*subdirectory, screen);
  textui::ResetScreenAfterRun();
  // Only a new archive ends with the completion line; an update leaves the
  // outside programs' output on the screen.
  if (result.outcome == ShrinkOutcome::kDone && result.newArchive) {
    textui::ClearScreen();
    textui::WriteLine("Trovex Processing Complete!");
  }
  return StatusOf(result.outcome);
}

ExitStatus RestoreFromCommandLine(std::string_view name) {
  std::optional<common::Subdirectory> subdirectory = common::EnterSubdirectory(name);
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
