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

namespace {

constexpr const char* kHelp =
    "Usage: trovexcl {-Z|-U} DIRECTORY\n"
    "  -Z  shrink the subdirectory DIRECTORY of the current directory into\n"
    "      DIRECTORY/DIRECTORY.DRS and erase its other files (only those the archive\n"
    "      is proven to give back)\n"
    "  -U  restore the files of DIRECTORY from DIRECTORY/DIRECTORY.DRS\n"
    "On a terminal a message window first scrolls the outside programs' output up,\n"
    "out of its way; when it closes, the cursor is back below that output.\n"
    "The switch may be written in either case. With standard output no terminal the\n"
    "program writes plain lines, and each message's \"press any key\" reads one byte of\n"
    "standard input.\n"
    "Exit status:\n"
    "  0    done (also after the usage text)\n"
    "  1    the terminal is smaller than 80 x 24\n"
    "  1-133  a fatal step failed: \"Runtime error N\" on standard error\n"
    "  200  sub-directory not found, or a name refused (., .., an ancestor, a root,\n"
    "       a link, more than one component); nothing was started\n"
    "  201  insufficient disk space (or the restore would not fit); nothing erased\n"
    "  202  nothing erased: the archiver failed, the archive check refused,\n"
    "       DIRECTORY.DRS is no regular file, or SUBDEL.BAT was replaced\n"
    "  203  the extractor failed; the restore did not complete\n"
    "  204  refused: another shrink runs here, or a SUBDEL.BAT of the user's or of\n"
    "       another user's is in the way\n"
    "  205  interrupted (SIGINT, SIGTERM, SIGHUP) before any further erase\n"
    "  206  the erase ran, but files it named are left (read-only, not the file\n"
    "       checked, changed after the check, or open for writing)\n"
    "  207  memory ran short; nothing erased\n"
    "  208  the command interpreter (COMSPEC), or the doscmd beside trovexcl that\n"
    "       runs the erase, can't be run; nothing done\n"
    "See trovexcl(1).\n";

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
  if (auto status = host::AnswerHelpRequest(argc, argv, {"trovexcl", kHelp})) return *status;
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
