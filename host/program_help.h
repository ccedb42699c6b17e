// The two questions every program answers before it does anything else:
// --help (what it is and how it is called) and --version.
#pragma once

#include <optional>
#include <string_view>

namespace host {

struct ProgramHelp {
  std::string_view name;  // the program's file name, as the version line shows it
  std::string_view text;  // the help text, ending with a newline
  bool shortHelp = false;  // -h asks for the help text too
};

// When the one argument is --help or --version (or -h, where shortHelp
// allows it): writes the help text or the version line to standard output
// and gives the status to end with (0, or 1 when the text could not be
// written). Otherwise nothing, and the program goes on.
std::optional<int> AnswerHelpRequest(int argc, char** argv, const ProgramHelp& help);

}  // namespace host
