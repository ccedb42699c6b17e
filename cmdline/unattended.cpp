// The unattended shrink and restore: the steps of the interactive operations
// without their windows, every outside program on the full screen.
#include "cmdline/unattended.h"

#include <unistd.h>

#include "common/commands.h"
#include "common/message_windows.h"
#include "common/result_line.h"
#include "common/shrink.h"
#include "common/subdirectory.h"
#include "host/progress_line.h"
#include "textui/platform/runner.h"
#include "textui/platform/terminal_signals.h"
#include "textui/platform/toolkit.h"
#include "textui/widgets/text_output.h"

namespace cmdline {

namespace {

using common::ShrinkOutcome;

// trovexcl shows the archiver on the full screen, like every outside
// program, and the check's progress line below the archiver's own, on a
// terminal only.
class FullScreen final : public common::ShrinkFrontEnd {
 public:
  bool BeforeArchiver(bool) override { return true; }
  textui::CommandRun RunArchiver(const std::string& command) override { return textui::RunCommandChecked(command); }
  bool ShowsCheckProgress() const override { return line_.onTerminal(); }
  void ShowCheckProgress(std::uint64_t done, std::uint64_t total, bool final) override {
    line_.Draw(host::ByteProgressLine("Checking", done, total, "", line_.width()));
    if (final) line_.End();
  }

 private:
  host::TerminalProgressLine line_{STDOUT_FILENO};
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
    case ShrinkOutcome::kCantWrite: return kCantWrite;
  }
  return kNothingErased;
}

// Where no one may see the windows (plain lines), standard error gets what
// each error window said, with the name it was about and the reasons.
std::vector<std::string> FailureLines(const std::string& name, const std::string& why = "") {
  std::vector<std::string> lines;
  for (const common::ShownError& error : common::TakeShownErrors()) {
    std::vector<std::string> reasons = error.details;
    if (!why.empty()) reasons.insert(reasons.begin(), why);
    std::string line = name + ": " + error.message;
    for (std::size_t i = 0; i < reasons.size(); ++i) line += (i == 0 ? ": " : "; ") + reasons[i];
    lines.push_back(line);
  }
  return lines;
}

// The subdirectory entered, or the not-found window and why.
std::optional<common::Subdirectory> Enter(std::string_view name, Ending& ending) {
  common::EnteredOrWhyNot result = common::TryEnterSubdirectory(name);
  if (result.entered) return std::move(result.entered);
  common::ShowNotFoundMessage();
  ending = {kNotFound, FailureLines(std::string(name), result.whyNot)};
  return std::nullopt;
}

}  // namespace

Ending ArchiveFromCommandLine(std::string_view name) {
  Ending ending;
  // A blank name, one that is refused, or one that can't be entered.
  const std::optional<common::Subdirectory> subdirectory = Enter(name, ending);
  if (!subdirectory) return ending;
  FullScreen screen;
  const common::ShrinkResult result = common::ShrinkSubdirectory(*subdirectory, screen);
  textui::ResetScreenAfterRun();
  ending = {StatusOf(result.outcome), FailureLines(subdirectory->name)};
  // No window waits for a key after an interrupt: whoever sent it may be gone.
  if (result.outcome == ShrinkOutcome::kInterrupted) {
    ending.errorLines.push_back(subdirectory->name + ": interrupted; nothing more was erased");
  }
  if (result.outcome != ShrinkOutcome::kDone) return ending;
  const std::optional<common::ArchiveTotals> totals = common::ReadArchiveTotals(*subdirectory);
  const std::string resultLine = totals ? common::ShrinkResultLine(subdirectory->name, *totals) : "";
  // Only a new archive ends with the completion line; an update leaves the
  // outside programs' output on the screen, and its result line follows it.
  // What the archive does not keep of the files erased stays in sight with
  // the result.
  std::vector<std::string> lines;
  for (const std::string& line : {resultLine, result.unkeptNotice}) {
    if (!line.empty()) lines.push_back(line);
  }
  if (result.newArchive) {
    textui::ClearScreen();
    textui::WriteLine("Trovex Processing Complete!");
    for (const std::string& line : lines) textui::WriteLine(line);
  } else {
    ending.outputLines = lines;
  }
  return ending;
}

Ending RestoreFromCommandLine(std::string_view name) {
  Ending ending;
  const std::optional<common::Subdirectory> subdirectory = Enter(name, ending);
  if (!subdirectory) return ending;
  // An ending signal is passed on to the extractor, which is waited for;
  // the run then says it was interrupted instead of dying with it.
  const textui::InterruptScope interrupts;
  const textui::CommandRun extraction = textui::RunCommandChecked(common::RestoreCommand(*subdirectory));
  common::LeaveSubdirectory();
  textui::ResetScreenAfterRun();
  if (interrupts.Interrupted().load()) return {kInterrupted, {subdirectory->name + ": interrupted"}};
  // An interpreter that can't be run is said as the shrink says it.
  if (!extraction.Started()) {
    common::ShowNoInterpreterMessage();
    return {kNoInterpreter, FailureLines(subdirectory->name)};
  }
  // A failed extraction leaves the extractor's complaint on the screen.
  if (extraction.status != 0) {
    return {kExtractionFailed, {subdirectory->name + ": UnTrovex did not complete: the extractor ended with status " +
                                std::to_string(extraction.status)}};
  }
  textui::ClearScreen();
  textui::WriteLine("UnTrovex Processing Complete!");
  if (auto totals = common::ReadArchiveTotals(*subdirectory)) {
    textui::WriteLine(common::RestoreResultLine(subdirectory->name, *totals));
  }
  return {kDone};
}

}  // namespace cmdline
