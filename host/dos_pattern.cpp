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

}  // namespace host
