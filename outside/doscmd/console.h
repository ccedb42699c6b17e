// The interpreter's console: text out on standard output (buffered, lines
// ended with CR LF as DOS text is), messages on standard error, and answers
// read from standard input one byte at a time, so that nothing is read ahead
// of what a started program or a later prompt should get.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace doscmd {

void WriteText(std::string_view text);
void WriteLine(std::string_view text);

// Flushes standard output; false (and the error cleared) when writing failed,
// with errno telling why.
bool FlushOutput();

// Flushes what a built-in command wrote: a failed write is reported
// ("Write error: ...") and makes the command's status 1; otherwise status is
// returned as it is.
int FinishBuiltinOutput(int status);

// One message line on standard error, for failures.
void ReportError(std::string_view message);

// One line of standard input without its line end (LF, or CR LF); nullopt
// at the end of input when nothing was read.
std::optional<std::string> ReadInputLine();

// "Y" or "N" from a question asked until one of them is answered; the end
// of input answers no.
bool AskYesNo(std::string_view question);

}  // namespace doscmd
