// Names as they may be shown on a terminal: a file name may hold control
// characters, an escape sequence among them that would drive the terminal.
#pragma once

#include <string>
#include <string_view>

namespace host {

// The name with each control character (code below 32, or 127) shown as "?".
std::string ShownName(std::string_view name);

}  // namespace host
