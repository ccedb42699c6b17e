// DOS wildcard matching on host names.
#include <gtest/gtest.h>

#include "host/dos_search.h"

namespace {

// Checks MatchesDosPattern on plain strings, one table row at a time, without touching the file
// system.
TEST(DosPattern, MatchesAsDosDoes) {
  // "*.*" takes names without a dot as well, while "*." takes only those without one, plus the
  // entries "." and "..". A "?" stands for exactly one character, so "A?C" refuses "AC", and it
  // doesn't match a lone dot. Case never matters: "GAMES.DRS" takes "games.drs".
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.*", "README.TXT", true},
      {"*.*", "README", true},
      {"*.*", ".profile", true},
      {"*.*", "a.b.c", true},
      {"*", "README.TXT", true},
      {"*.", "README", true},
      {"*.", "README.TXT", false},
      {"*.", ".hidden", false},
      {"*.", ".", true},
      {"*.", "..", true},
      {"*.TXT", "readme.txt", true},
      {"*.TXT", "readme.txt.bak", false},
      {"*.TXT", "TXT", false},
      {"?.C", "A.C", true},
      {"?.C", "AB.C", false},
      {"?.C", ".C", false},
      {"?.C", "\xC3\xA9.C", true},  // one character, two bytes
      {"A?C", "ABC", true},
      {"A?C", "AC", false},
      {"GAMES.*", "GAMES.DRS", true},
      {"GAMES.*", "GAMES", true},   // "X.*" also matches "X"
      {"GAMES.*", "GAMESX", false},
      {"GAMES.DRS", "games.drs", true},
      {"GAMES.DRS", "GAMES.DRSX", false},
      {"G*S.DRS", "GAMES.DRS", true},
      {"*A*A*", "BANANA", true},
      {"*A*A*", "BAN", false},
      {"*.*", ".", true},
      {"*", "..", true},
      {"?", ".", false},
      {".", ".", true},
      {"..", "..", true},
      {"..", ".", false},
  };
  // The failure text names both strings, which identifies the row.
  for (const Case& c : cases) {
    EXPECT_EQ(host::MatchesDosPattern(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
  }
}

}  // namespace
