// DOS wildcard matching on host names.
#include <string_view>

#include "host/dos_search.h"
#include "host/name_lookup.h"

namespace host {

namespace {

// Index just past the UTF-8 character that starts at i, so that "?" stands
// for one character of a host name, not for one byte of it.
std::size_t NextCharacter(std::string_view text, std::size_t i) {
  ++i;
  while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  return i;
}

// "*" any run, "?" one character, everything else itself with case ignored.
bool GlobMatches(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0;
  std::size_t starPattern = std::string_view::npos, starName = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starPattern = ++p;
      starName = n;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      n = NextCharacter(name, n);
    } else if (p < pattern.size() && LowerAscii(pattern[p]) == LowerAscii(name[n])) {
      ++p;
      ++n;
    } else if (starPattern != std::string_view::npos) {
      p = starPattern;
      starName = NextCharacter(name, starName);
      n = starName;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

bool MatchesDosPattern(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*" || EqualIgnoringCase(pattern, name)) return true;
  if (pattern.size() > 1 && pattern.back() == '.' && pattern != "..") {
    // "NAME." asks for names without an extension; "." and ".." count as such.
    if (!IsDotEntry(name) && name.find('.') != std::string_view::npos) return false;
    return GlobMatches(pattern.substr(0, pattern.size() - 1), name);
  }
  if (IsDotEntry(name)) return GlobMatches(pattern, "");  // only "*" and the like
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
      GlobMatches(pattern.substr(0, pattern.size() - 2), name)) {
    return true;  // "X.*" also matches "X"
  }
  return GlobMatches(pattern, name);
}

namespace {

// Length of the UTF-8 sequence that starts at text[0], or 0 when it is not
// a valid one (overlong forms, surrogates and values past U+10FFFF included).
std::size_t Utf8SequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
  }
  if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) >= 0xA0) || (lead == 0xF0 && byte(1) < 0x90) ||
      (lead == 0xF4 && byte(1) >= 0x90)) {
    return 0;
  }
  return length;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  while (!text.empty()) {
    std::size_t length = Utf8SequenceLength(text);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

bool IsDosAddressable(std::string_view hostName) {
  return hostName.find_first_of("\\:") == std::string_view::npos && IsValidUtf8(hostName);
}

}  // namespace host
