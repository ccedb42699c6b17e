// Quoting of names that go into command lines and erase-script lines, so an
// interpreter reads each as exactly one name; and names as they may be shown.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host {

enum class QuoteContext { kCommandLine, kBatchFile };

// The word as an interpreter must see it: unchanged when it holds nothing
// special, in double quotes when it holds a blank or one of
// > < | % * ? ; , = & ^ ( ). In a batch file "%" is also doubled, since batch
// parameters are replaced inside quotes too. nullopt when the word can't be
// quoted: it holds '"' or a control character (code below 32, or 127).
std::optional<std::string> QuoteDosWord(std::string_view word, QuoteContext context);

// The name as it may be shown on a terminal: each control character (code
// below 32, or 127; a name may hold an escape sequence that would drive the
// terminal) becomes "?". Every program shows names this one way.
std::string ShownName(std::string_view name);

}  // namespace host
