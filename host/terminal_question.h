// A question asked on the terminal standard input reads from, answered by
// one typed line there, so that it is seen where the answer is typed even
// when standard output goes to a file.
#pragma once

#include <optional>
#include <string>

namespace host {

// Writes question on that terminal and reads one line: its first
// character; nullopt when standard input is no terminal, nothing could be
// written, or input ended.
std::optional<char> AskOnTerminal(const std::string& question);

}  // namespace host
