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
#include "host/program_start.h"
#include "textui/platform/plain_backend.h"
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
    return UsageError("unknown switch \"" + std::string(flag) + "\": -Z shrinks, -U restores");
  }
  if (argc < 3) return UsageError("no DIRECTORY given after " + std::string(flag));
  // "trovexcl -Z my docs" would otherwise work on "my" alone.
  if (argc > 3) {
    std::string words = argv[2];
    for (int i = 3; i < argc; ++i) words += std::string(" ") + argv[i];
    return {cmdline::kExtraWords,
            {"one DIRECTORY only, but given \"" + words + "\" (put a name with blanks in quotes)"}};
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
  host::StartProgram();  // before anything is opened
  if (auto status = host::AnswerHelpRequest(argc, argv, {"trovexcl", kHelpText})) return *status;
  host::PinLocalTimeZone();  // the archivers and checks convert many file times
  // Nothing trovexcl shows needs the full screen: on a terminal smaller than
  // it (or one that can't be opened) it writes plain lines.
  if (textui::StartToolkit(textui::ScreenMode::kFullScreenOrPlain) != textui::StartResult::kStarted) {
    textui::StartToolkitOn(textui::MakePlainBackend());
  }
  const cmdline::Ending ending = Run(argc, argv);
  textui::StopToolkit();
  // The lines name what the user typed or what the tree holds: shown as
  // names are, control characters as "?".
  for (const std::string& line : ending.outputLines) std::printf("%s\n", host::ShownName(line).c_str());
  std::fflush(stdout);
  for (const std::string& line : ending.errorLines) {
    std::fprintf(stderr, "trovexcl: %s\n", host::ShownName(line).c_str());
  }
  return ending.status;
}
