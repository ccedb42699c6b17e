// Whether a descriptor is a terminal and how wide it is, for the lines the
// host layer draws in place there.
#pragma once

#include <optional>

namespace host {

bool IsTerminal(int fd);

// The columns of the terminal fd is; nullopt when it is none or can't tell.
std::optional<unsigned> TerminalColumns(int fd);

}  // namespace host
