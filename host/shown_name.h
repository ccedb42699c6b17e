// Names as they may be shown on a terminal: a file name may hold control
// characters, an escape sequence among them that would drive the terminal.
// Every place that shows a name, or a message holding one, passes it
// through ShownName.
#pragma once

#include <string>
#include <string_view>

namespace host {

// The name (UTF-8) with each control character shown as "?": C0 (below 32),
// DEL, and C1 (U+0080 to U+009F, which many terminals read as ESC and a
// letter, U+009B as the start of a control sequence). A byte that is not
// part of valid UTF-8 is shown as "?" too: an 8-bit terminal would take
// 0x80-0x9F for C1 itself.
std::string ShownName(std::string_view name);

// How many characters a name of UTF-8 text holds: the columns it takes in a
// listing, one a character (the toolkit's screens give every character one
// cell). Lines are laid out by this, not by bytes.
std::size_t ShownLength(std::string_view name);

}  // namespace host
