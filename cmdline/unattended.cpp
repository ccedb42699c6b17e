// The unattended shrink and restore: the steps of the interactive operations
// without their windows, every outside program on the full screen.
#include "cmdline/unattended.h"

#include "common/commands.h"
#include "common/message_windows.h"
#include "common/result_line.h"
#include "common/shrink.h"
#include "common/subdirectory.h"
#include "textui/platform/runner.h"
#include "textui/platform/terminal_signals.h"
#include "textui/platform/toolkit.h"
#include "textui/widgets/text_output.h"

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
    case ShrinkOutcome::kToolMissing: return kToolMissing;
  }
  return kNothingErased;
}

// What standard error gets beside the windows: no window waits for a key
// after an interrupt (whoever sent it may be gone), and a script needs to
// know which program is missing.
std::vector<std::string> ErrorLines(const std::string& name, ShrinkOutcome outcome) {
  switch (outcome) {
    case ShrinkOutcome::kInterrupted: return {name + ": interrupted; nothing more was erased"};
    case ShrinkOutcome::kToolMissing:
      return {name + ": " + std::string(common::kGeneratorWord) + " not found along PATH or beside trovexcl"};
    default: return {};
  }
}

}  // namespace

Ending ArchiveFromCommandLine(std::string_view name) {
  // A blank name, one that is refused, or one that can't be entered.
  std::optional<common::Subdirectory> subdirectory = common::EnterSubdirectory(name);
  if (!subdirectory) {
    common::ShowNotFoundMessage();
    return {kNotFound};
  }
  FullScreen screen;
  const common::ShrinkResult result = common::ShrinkSubdirectory(*subdirectory, screen);
  textui::ResetScreenAfterRun();
  // Only a new archive ends with the completion line; an update leaves the
  // outside programs' output on the screen.
  if (result.outcome == ShrinkOutcome::kDone && result.newArchive) {
    textui::ClearScreen();
    textui::WriteLine("Trovex Processing Complete!");
    if (auto totals = common::ReadArchiveTotals(*subdirectory)) {
      textui::WriteLine(common::ShrinkResultLine(subdirectory->name, *totals));
    }
  }
  return {StatusOf(result.outcome), ErrorLines(subdirectory->name, result.outcome)};
}

Ending RestoreFromCommandLine(std::string_view name) {
  std::optional<common::Subdirectory> subdirectory = common::EnterSubdirectory(name);
  if (!subdirectory) {
    common::ShowNotFoundMessage();
    return {kNotFound};
  }
  // An ending signal is passed on to the extractor, which is waited for;
  // the run then says it was interrupted instead of dying with it.
  const textui::InterruptScope interrupts;
  const int extractorStatus = textui::RunCommand(common::RestoreCommand(*subdirectory));
  common::LeaveSubdirectory();
  textui::ResetScreenAfterRun();
  if (interrupts.Interrupted().load()) return {kInterrupted, {subdirectory->name + ": interrupted"}};
  // A failed extraction leaves the extractor's complaint on the screen.
  if (extractorStatus != 0) return {kExtractionFailed};
  textui::ClearScreen();
  textui::WriteLine("UnTrovex Processing Complete!");
  if (auto totals = common::ReadArchiveTotals(*subdirectory)) {
    textui::WriteLine(common::RestoreResultLine(subdirectory->name, *totals));
  }
  return {kDone};
}

}  // namespace cmdline
