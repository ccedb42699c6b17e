// Quoting of one word for a command line or an erase-script line.
#include "host/dos_quote.h"

namespace host {

namespace {

bool CannotBeQuoted(char c) {
  // Unsigned, so that the bytes of a UTF-8 character, 128 and up, are not taken for negative codes
  // below 32.
  unsigned char code = static_cast<unsigned char>(c);
  return c == '"' || code < 32 || code == 127;
}

bool NeedsQuotes(char c) {
  static constexpr std::string_view kSpecial = " ><|%*?;,=&^()";
  return kSpecial.find(c) != std::string_view::npos;
}

}  // namespace

std::optional<std::string> QuoteDosWord(std::string_view word, QuoteContext context) {
  bool quote = false;
  for (char c : word) {
    if (CannotBeQuoted(c)) return std::nullopt;
    if (NeedsQuotes(c)) quote = true;
  }
  if (!quote) return std::string(word);
  std::string quoted;
  quoted.reserve(word.size() + 8);
  quoted += '"';
  for (char c : word) {
    quoted += c;
    // In a batch file 50% comes out as "50%%"; on a command line as "50%".
    if (c == '%' && context == QuoteContext::kBatchFile) quoted += '%';
  }
  quoted += '"';
  return quoted;
}

std::string QuoteProgramWord(std::string_view word) {
  if (!word.empty() && word.find_first_of(" \t\n\v\"") == std::string_view::npos) return std::string(word);
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : word) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count as escapes only before a quote: one before a quote becomes three, one
    // before a letter stays one.
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  // The closing quote follows, so a trailing run is doubled: a word ending in one backslash ends
  // in two, and the quote still closes it.
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

}  // namespace host
