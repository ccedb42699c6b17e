// trovexcl: the command-line program. Checks for the outside tools, reads
// the switch and the subdirectory name, and runs one unattended operation
// or writes the usage text.
#include <cstdio>
#include <string_view>

#include "cmdline/exit_status.h"
#include "cmdline/unattended.h"
#include "common/tool_check.h"
#include "host/environment.h"
#include "host/program_help.h"
#include "host/program_start.h"
#include "textui/platform/toolkit.h"
#include "textui/widgets/line_editor.h"
#include "textui/widgets/text_output.h"
#include "trovexcl_help.h"

namespace {

void ShowUsage() {
  textui::WriteLine(" Trovex-CL  Ver. 1.0  \u2261  Subdirectory Shrinker");
  textui::WriteLine(" Command Line Version of Trovex.");
  textui::WriteLine(" Syntax: TROVEXCL {-U|-Z} DIRECTORY");
  textui::WriteLine(" Examples of Use:");
  textui::WriteLine(" TROVEXCL -U GAMES   -will UnTrovex GAMES Subdirectory.");
  textui::WriteLine(" TROVEXCL -Z GAMES   -will Trovex GAMES Subdirectory.");
}

// The switch, the directory parameter (extra parameters are ignored), and
// the operation they select.
cmdline::ExitStatus Dispatch(int argc, char** argv) {
  if (argc < 3) {
    ShowUsage();
    return cmdline::kDone;
  }
  const std::string_view flag = argv[1];
  const std::string_view name = argv[2];
  // Any other form of the first parameter ends silently.
  if (flag.size() != 2 || flag[0] != '-') return cmdline::kDone;
  switch (textui::UpcaseChar(static_cast<unsigned char>(flag[1]))) {
    case U'U':
      return cmdline::RestoreFromCommandLine(name);
    case U'Z':
      return cmdline::ArchiveFromCommandLine(name);
    default:
      ShowUsage();
      return cmdline::kDone;
  }
}

}  // namespace

int main(int argc, char** argv) {
  host::StartProgram();  // before anything is opened
  if (auto status = host::AnswerHelpRequest(argc, argv, {"trovexcl", kHelpText})) return *status;
  host::PinLocalTimeZone();  // the archivers and checks convert many file times
  if (textui::StartToolkit(textui::ScreenMode::kFullScreenOrPlain) != textui::StartResult::kStarted) {
    std::fputs("trovexcl needs a screen of at least 80 columns and 24 rows.\n", stderr);
    return cmdline::kNoScreen;
  }
  common::CheckOutsideTools();
  textui::ClearScreen();
  const cmdline::ExitStatus status = Dispatch(argc, argv);
  textui::StopToolkit();
  // No window waits for a key after an interrupt: whoever sent it may be gone.
  if (status == cmdline::kInterrupted) std::fputs("trovexcl: interrupted; nothing more was erased.\n", stderr);
  return status;
}
