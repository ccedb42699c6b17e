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
#include "trovex_help.h"

int main(int argc, char** argv) {
  host::StartProgram();  // before anything is opened
  if (auto status = host::AnswerHelpRequest(argc, argv, {"trovex", kHelpText})) return *status;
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
  if (!common::CheckOutsideTools().empty()) {
    textui::StopToolkit();
    return 0;
  }
  int status = trovex::RunMainLoop();
  textui::StopToolkit();
  if (!trovex::SaveLastDirectory()) std::fputs("Trovex: could not write the file named by TROVEX_LASTDIR.\n", stderr);
  return status;
}
