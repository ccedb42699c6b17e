// trovex: the full-screen bar menu that shrinks, restores and views
// subdirectory trees. Reads no arguments but --help and --version.
#include <cstdio>

#include "common/tool_check.h"
#include "host/environment.h"
#include "host/program_help.h"
#include "host/standard_descriptors.h"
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
    "Exit (E). After a shrink or restore its result shows below the menu.\n"
    "Needs a terminal of at least 80 columns and 24 rows. On exit the final\n"
    "directory is written to the file named by TROVEX_LASTDIR (see the trovexcd\n"
    "shell function).\n"
    "See trovex(1).\n";

}  // namespace

int main(int argc, char** argv) {
  host::EnsureStandardDescriptors();  // before anything is opened
  if (auto status = host::AnswerHelpRequest(argc, argv, {"trovex", kHelp})) return *status;
  host::PinLocalTimeZone();  // the archivers and checks convert many file times
  switch (textui::StartToolkit(textui::ScreenMode::kFullScreen)) {
    case textui::StartResult::kStarted: break;
    case textui::StartResult::kNoTerminal:
      std::fputs("Trovex needs a terminal to draw its menu on.\n", stderr);
      return 1;
    case textui::StartResult::kTerminalTooSmall:
      std::fputs("Trovex needs a terminal of at least 80 columns and 24 rows.\n", stderr);
      return 1;
  }
  if (!common::CheckOutsideTools().empty()) {
    textui::StopToolkit();
    return 0;
  }
  int status = trovex::RunMainLoop();
  textui::StopToolkit();
  if (!trovex::SaveLastDirectory()) std::fputs("Trovex: could not write the file named by TROVEX_LASTDIR.\n", stderr);
  return status;
}
