// trovexcl: the command-line program. Checks for the outside tools, reads
// the switch and the subdirectory name, and runs one unattended operation
// or writes the usage text.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cmdline/exit_status.h"
#include "cmdline/unattended.h"
#include "common/tool_check.h"
#include "host/environment.h"
#include "host/shown_name.h"
#include "host/program_help.h"
#include "host/standard_descriptors.h"
#include "textui/platform/plain_backend.h"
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
    "The switch may be written in either case. With standard output no terminal (or\n"
    "a terminal smaller than 80 x 24) the program writes plain lines. A message's\n"
    "\"press any key\" reads a line from the terminal (/dev/tty), never standard\n"
    "input; with no terminal it does not wait.\n"
    "In plain lines each failure also goes to standard error, with the name and\n"
    "the reasons (\"trovexcl: NAME: Sub-Directory Not Found: no such subdirectory\").\n"
    "Every end but work done has a status of its own, so that a script stops at it;\n"
    "a usage error says why on standard error.\n"
    "Exit status:\n"
    "  0    done\n"

    "  1-133  a fatal step failed: \"Runtime error N\" on standard error\n"
    "  200  sub-directory not found, or a name refused (., .., an ancestor, a root,\n"
    "       a link, more than one component); nothing was started\n"
    "  201  insufficient disk space (a full disk, a quota, a file size limit; or the\n"
    "       restore would not fit); nothing erased\n"
    "  202  nothing erased: TREEWIPE or the archiver failed (a file could not be\n"
    "       read, or changed while packed, ...), the archive check refused,\n"
    "       DIRECTORY.DRS is no regular file, or SUBDEL.BAT was replaced\n"
    "  203  the extractor failed; the restore did not complete\n"
    "  204  refused: another shrink runs here, or a SUBDEL.BAT of the user's or of\n"
    "       another user's is in the way\n"
    "  205  interrupted (SIGINT, SIGTERM, SIGHUP, or an archiver ended by SIGINT)\n"
    "       before any further erase\n"
    "  206  the erase ran, but files it named are left (read-only, not the file\n"
    "       checked, changed after the check, or open for writing)\n"
    "  207  memory ran short; nothing erased\n"
    "  208  the command interpreter (COMSPEC), or the doscmd beside trovexcl that\n"
    "       runs the erase, can't be run, or COMSPEC is no DOS interpreter (a shell);\n"
    "       nothing done\n"
    "  209  usage error: no switch, a switch other than -Z or -U, or no DIRECTORY;\n"
    "       the usage text is shown\n"
    "  210  more than one word after the switch (put a name with blanks in quotes);\n"
    "       nothing done\n"
    "  211  an outside program can't be found (PKZIP, PKUNZIP, LIST, or TREEWIPE\n"
    "       before a shrink); it is named, nothing done\n"
    "  212  no right to write SUBDEL.BAT here or DIRECTORY.DRS there (or a read-only\n"
    "       file system); nothing erased\n"
    "See trovexcl(1).\n";

void ShowUsage() {
  textui::WriteLine(" Trovex-CL  Ver. 1.0  \u2261  Subdirectory Shrinker");
  textui::WriteLine(" Command Line Version of Trovex.");
  textui::WriteLine(" Syntax: TROVEXCL {-U|-Z} DIRECTORY");
  textui::WriteLine(" Examples of Use:");
  textui::WriteLine(" TROVEXCL -U GAMES   -will UnTrovex GAMES Subdirectory.");
  textui::WriteLine(" TROVEXCL -Z GAMES   -will Trovex GAMES Subdirectory.");
}

// A command line of another form than "{-Z|-U} DIRECTORY": the usage text,
// and why on standard error, so that a script stops at the typo.
cmdline::Ending UsageError(const std::string& why) {
  ShowUsage();
  return {cmdline::kUsage, {why}};
}

// The switch, the one directory parameter, and the operation they select.
cmdline::Ending Dispatch(int argc, char** argv) {
  if (argc < 2) return UsageError("no switch given: -Z shrinks, -U restores");
  const std::string_view flag = argv[1];
  const char32_t letter =
      flag.size() == 2 && flag[0] == '-' ? textui::UpcaseChar(static_cast<unsigned char>(flag[1])) : U'\0';
  if (letter != U'U' && letter != U'Z') {
    return UsageError("unknown switch \"" + host::ShownName(flag) + "\": -Z shrinks, -U restores");
  }
  if (argc < 3) return UsageError("no DIRECTORY given after " + std::string(flag));
  // "trovexcl -Z my docs" would otherwise work on "my" alone.
  if (argc > 3) {
    std::string words = argv[2];
    for (int i = 3; i < argc; ++i) words += std::string(" ") + argv[i];
    return {cmdline::kExtraWords,
            {"one DIRECTORY only, but given \"" + host::ShownName(words) + "\" (put a name with blanks in quotes)"}};
  }
  return letter == U'U' ? cmdline::RestoreFromCommandLine(argv[2]) : cmdline::ArchiveFromCommandLine(argv[2]);
}

// The tool check comes before the command line is looked at.
cmdline::Ending Run(int argc, char** argv) {
  if (const std::vector<std::string> missing = common::CheckOutsideTools(); !missing.empty()) {
    return {cmdline::kToolMissing, {"not found along PATH or beside trovexcl: " + common::JoinedNames(missing)}};
  }
  textui::ClearScreen();
  return Dispatch(argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
  host::EnsureStandardDescriptors();  // before anything is opened
  if (auto status = host::AnswerHelpRequest(argc, argv, {"trovexcl", kHelp})) return *status;
  host::PinLocalTimeZone();  // the archivers and checks convert many file times
  // Nothing trovexcl shows needs the full screen: on a terminal smaller than
  // it (or one that can't be opened) it writes plain lines.
  if (textui::StartToolkit(textui::ScreenMode::kFullScreenOrPlain) != textui::StartResult::kStarted) {
    textui::StartToolkitOn(textui::MakePlainBackend());
  }
  const cmdline::Ending ending = Run(argc, argv);
  textui::StopToolkit();
  for (const std::string& line : ending.outputLines) std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  for (const std::string& line : ending.errorLines) std::fprintf(stderr, "trovexcl: %s\n", line.c_str());
  return ending.status;
}
