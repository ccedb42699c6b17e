// Quoting of one word for a command line or an erase-script line.
#include "host/dos_quote.h"

namespace host {

namespace {

bool IsControl(char c) {
  // Where char is signed, the non-ASCII bytes of a UTF-8 name are negative; without the cast they
  // would count as codes below 32.
  unsigned char code = static_cast<unsigned char>(c);
  return code < 32 || code == 127;
}

bool CannotBeQuoted(char c) { return c == '"' || IsControl(c); }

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
  // An empty word also leaves here, as an empty string without quotes.
  if (!quote) return std::string(word);
  std::string quoted;
  quoted.reserve(word.size() + 8);
  quoted += '"';
  for (char c : word) {
    quoted += c;
    // A%B becomes "A%%B" for a batch file but "A%B" for a command line.
    if (c == '%' && context == QuoteContext::kBatchFile) quoted += '%';
  }
  quoted += '"';
  return quoted;
}

std::string ShownName(std::string_view name) {
  std::string shown(name);
  for (char& c : shown) {
    // One byte replaces one byte, so the length stays the same.
    if (IsControl(c)) c = '?';
  }
  return shown;
}

}  // namespace host
