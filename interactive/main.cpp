// trovex: the full-screen bar menu that shrinks, restores and views
// subdirectory trees. Reads no arguments but --help and --version.
#include <cstdio>

#include "common/tool_check.h"
#include "host/environment.h"
#include "host/program_help.h"
#include "host/program_start.h"
#include "interactive/last_directory.h"
#include "interactive/main_menu.h"
#include "textui/platform/toolkit.h"

namespace {

constexpr const char* kHelp =
    "Usage: trovex\n"
    "The full-screen bar menu that shrinks a subdirectory tree into the archive\n"
    "NAME/NAME.DRS kept inside it, erases the tree's other files, and restores them.\n"
    "Items (first key, or the arrows and Enter): Trovex (T) shrinks, UnTrovex (O)\n"
    "restores, .DRS Viewer (V) lists an archive, Disk Stats (D), Change Dir (C),\n"
    "Exit (E); a click on an item chooses it too. After a shrink or restore its\n"
    "result shows below the menu until the next item is chosen.\n"
    "Needs a terminal of at least 80 columns and 24 rows (not TERM=dumb). The menu\n"
    "goes on the terminal's alternate screen, so the shell's screen comes back on\n"
    "exit; NO_COLOR set draws it without colours. On exit the final directory is\n"
    "written to the file named by TROVEX_LASTDIR (see the trovexcd shell function).\n"
    "See trovex(1).\n";

}  // namespace

int main(int argc, char** argv) {
  host::StartProgram();  // before anything is opened
  if (auto status = host::AnswerHelpRequest(argc, argv, {"trovex", kHelp})) return *status;
  host::PinLocalTimeZone();  // the archivers and checks convert many file times
  switch (textui::StartToolkit(textui::ScreenMode::kAlternateScreen)) {
    case textui::StartResult::kStarted: break;
    case textui::StartResult::kNoTerminal:
      std::fputs("Trovex needs a terminal to draw its menu on.\n", stderr);
      return 1;
    case textui::StartResult::kTerminalTooSmall:
      std::fputs("Trovex needs a terminal of at least 80 columns and 24 rows.\n", stderr);
      return 1;
    case textui::StartResult::kDumbTerminal:
      std::fputs("Trovex can't draw its menu on a dumb terminal (TERM=dumb).\n", stderr);
      return 1;
  }
  common::CheckOutsideTools();
  int status = trovex::RunMainLoop();
  textui::StopToolkit();
  if (!trovex::SaveLastDirectory()) std::fputs("Trovex: could not write the file named by TROVEX_LASTDIR.\n", stderr);
  return status;
}
