// "Trovex": shrinks a subdirectory into its .DRS archive. The tree is packed
// (a new archive, or new and changed files added to the one there), then the
// erase script written beforehand erases the tree's other files, but only
// once the archive is known to hold every one of them.
#include <csignal>
#include <cstdint>
#include <string>

#include "common/message_windows.h"
#include "common/result_line.h"
#include "common/shrink.h"
#include "host/progress_line.h"
#include "interactive/operations.h"
#include "interactive/screen_layout.h"
#include "interactive/subdirectory_prompt.h"
#include "textui/platform/runner.h"
#include "textui/platform/terminal_signals.h"
#include "textui/platform/toolkit.h"
#include "textui/widgets/window.h"

namespace trovex {

namespace {

constexpr PromptWindow kArchivePrompt = {20, 8, 60, 10, "Which Sub-Directory do you wish to ZIP?",
                                         "Sub-Directory Name: "};

// trovex runs the archiver in the lower rectangle, with the whole screen
// saved before (after the listing block is put back for a new archive; an
// update's output runs on over the listing).
class LowerRectangle final : public common::ShrinkFrontEnd {
 public:
  explicit LowerRectangle(EnteredSubdirectory& entered) : entered_(entered) {}

  bool BeforeArchiver(bool newArchive) override {
    if (newArchive) {
      textui::RestoreScreenBlock(kListing.x1, kListing.y1, kListing.x2, kListing.y2, entered_.listing);
    }
    saved_ = textui::SaveScreenBlock(1, 1, textui::ScreenColumns(), textui::ScreenRows(), screen_);
    return saved_;
  }

  textui::CommandRun RunArchiver(const std::string& command) override {
    return textui::RunCommandInWindowChecked(command, kListing.x1, kListing.y1, kListing.x2, kListing.y2,
                                             kListingAttr);
  }

  // The check's progress in a window of its own over the last rows of the
  // archiver's, open while the check runs.
  bool ShowsCheckProgress() const override { return true; }
  void ShowCheckProgress(std::uint64_t done, std::uint64_t total, bool final) override {
    if (!progressShown_) {
      progressShown_ = textui::OpenFramedWindow(kProgress.x1, kProgress.y1, kProgress.x2, kProgress.y2, 0x1E, 0x1E,
                                                0x1F, "*** Archive Check ***");
      if (!progressShown_) return;
    }
    const auto width = static_cast<std::size_t>(kProgress.x2 - kProgress.x1 - 3);  // a blank on each side
    std::string line = host::ByteProgressLine("Checking", done, total, "", width);
    line.resize(width, ' ');
    textui::WriteInWindow(line, 1, 2, 0x1F);
    textui::Refresh();
    if (final) {
      textui::CloseTopWindow();
      progressShown_ = false;
    }
  }

  // Puts the whole screen back, but where the no-space way out leaves the
  // archiver's output for the menu loop to clear.
  void PutScreenBack(common::ShrinkOutcome outcome) {
    if (!saved_ || outcome == common::ShrinkOutcome::kNoSpace) return;
    textui::RestoreScreenBlock(1, 1, textui::ScreenColumns(), textui::ScreenRows(), screen_);
  }

 private:
  static constexpr Rectangle kProgress = {1, 22, 80, 24};

  EnteredSubdirectory& entered_;
  textui::ScreenBlockPtr screen_;
  bool saved_ = false;
  bool progressShown_ = false;
};

}  // namespace

std::string ArchiveSubdirectory() {
  std::optional<EnteredSubdirectory> entered = PromptAndEnter(kArchivePrompt);
  if (!entered) return "";
  LowerRectangle screen(*entered);
  const common::ShrinkResult result = common::ShrinkSubdirectory(entered->subdirectory, screen);
  if (result.outcome == common::ShrinkOutcome::kInterrupted && result.signal != SIGINT) {
    // A SIGTERM or hang-up ends the program, the terminal put back first.
    textui::StopToolkit();
    textui::DieBySignal(result.signal);
  }
  if (result.outcome == common::ShrinkOutcome::kInterrupted) common::ShowInterruptedMessage();
  screen.PutScreenBack(result.outcome);
  textui::CloseTopWindow();
  textui::ResetScreenAfterRun();
  if (result.outcome != common::ShrinkOutcome::kDone) return "";
  // What the archive does not keep of the files erased stays in sight, on
  // the rows above the result.
  std::string shown;
  for (const std::string& row : common::WrapToWidth(result.unkeptNotice, kResultWidth)) shown += row + "\n";
  const std::optional<common::ArchiveTotals> totals = common::ReadArchiveTotals(entered->subdirectory);
  return shown + (totals ? common::ShrinkResultLine(entered->subdirectory.name, *totals) : "");
}

}  // namespace trovex
