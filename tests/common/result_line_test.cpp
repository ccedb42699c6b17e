// The result line's counts and percentages at their edges.
#include "common/result_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ResultLine, ShrinkAndRestoreLines) {
  struct Case {
    common::ArchiveTotals totals;
    const char* shrink;
    const char* restore;
  };
  const Case cases[] = {
      {{7966, 131200000, 26400000}, "GAMES: 7,966 files, 131.2 MB -> 26.4 MB, 79% saved",
       "GAMES: 7,966 files restored, 26.4 MB -> 131.2 MB"},
      {{1, 10, 150}, "GAMES: 1 file, 10 bytes -> 150 bytes, nothing saved",
       "GAMES: 1 file restored, 150 bytes -> 10 bytes"},
      {{0, 0, 22}, "GAMES: 0 files, 0 bytes -> 22 bytes, nothing saved",
       "GAMES: 0 files restored, 22 bytes -> 0 bytes"},
      // Percentages round down: 99.9% saved is not "100% saved".
      {{2, 100000, 99}, "GAMES: 2 files, 100.0 kB -> 99 bytes, 99% saved",
       "GAMES: 2 files restored, 99 bytes -> 100.0 kB"},
      // Links are counted apart from the files, the directories not at all.
      {{20632, 2600000000, 1100000000, 1}, "GAMES: 20,632 files and 1 link, 2.6 GB -> 1.1 GB, 57% saved",
       "GAMES: 20,632 files and 1 link restored, 1.1 GB -> 2.6 GB"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(common::ShrinkResultLine("GAMES", c.totals), c.shrink);
    EXPECT_EQ(common::RestoreResultLine("GAMES", c.totals), c.restore);
  }
}

// A notice cut into rows for the menu screen: at the last blank that fits,
// a word longer than a row cut where the row ends.
TEST(ResultLine, NoticeRowsAreCutAtBlanks) {
  const struct {
    std::string text;
    std::vector<std::string> rows;
  } cases[] = {
      {"", {}},
      {"short", {"short"}},
      {"ten chars!", {"ten chars!"}},
      {"one two three four", {"one two", "three four"}},
      {"abcdefghijklmno pq", {"abcdefghij", "klmno pq"}},
  };
  for (const auto& c : cases) EXPECT_EQ(common::WrapToWidth(c.text, 10), c.rows) << c.text;
}

}  // namespace
