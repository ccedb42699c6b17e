// trovex: the full-screen bar menu that shrinks, restores and views
// subdirectory trees. Reads no arguments.
#include <cstdio>

#include "common/tool_check.h"
#include "host/environment.h"
#include "host/standard_descriptors.h"
#include "interactive/last_directory.h"
#include "interactive/main_menu.h"
#include "textui/screen.h"

int main() {
  host::EnsureStandardDescriptors();  // before anything is opened
  host::PinLocalTimeZone();  // the archivers and checks convert many file times
  if (textui::StartToolkit(textui::ScreenMode::kFullScreen) != textui::StartResult::kStarted) {
    std::fputs("Trovex needs a terminal of at least 80 columns and 24 rows.\n", stderr);
    return 1;
  }
  common::CheckOutsideTools();
  int status = trovex::RunMainLoop();
  textui::StopToolkit();
  if (!trovex::SaveLastDirectory()) std::fputs("Trovex: could not write the file named by TROVEX_LASTDIR.\n", stderr);
  return status;
}
