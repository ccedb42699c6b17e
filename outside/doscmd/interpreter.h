// Running a line: find the built-in, batch file or program its command word
// names, apply its redirections, run it, and keep its status.
#pragma once

#include <string_view>

#include "outside/doscmd/line_parser.h"
#include "outside/doscmd/session.h"

namespace doscmd {

// Runs a parsed line. A refused line (a pipe, a redirection without a name)
// is reported and gets status 1; a line without a command keeps the last
// status. Returns the status, also kept in session.lastStatus.
int RunParsedLine(const ParsedLine& line, Session& session);

// Parses and runs one line typed at the prompt or given after /C.
int RunLine(std::string_view line, Session& session);

}  // namespace doscmd
