// Quoting of names that go into command lines and erase-script lines, so an
// interpreter reads each as exactly one name.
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

// The word as a Windows program's C runtime splits its command line back
// into words: unchanged when it holds no blank or quote and is not empty,
// else in double quotes, with a quote in it and the backslashes before it
// (or before the closing quote) escaped by backslashes.
std::string QuoteProgramWord(std::string_view word);

}  // namespace host
