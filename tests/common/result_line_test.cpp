// The result line's sizes and percentages at their edges, and the totals
// read from a real archive.
#include "common/result_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"

namespace {

TEST(ResultLine, SizesRoundWithoutShowingAThousandOfAUnit) {
  struct Case {
    std::uint64_t bytes;
    const char* text;
  };
  const Case cases[] = {
      {0, "0 bytes"},           {1, "1 byte"},           {999, "999 bytes"},
      {1000, "1.0 KB"},         {999949, "999.9 KB"},    {999950, "1.0 MB"},
      {131200000, "131.2 MB"},  {26400000, "26.4 MB"},   {5000000000000000ULL, "5000.0 TB"},
  };
  for (const Case& c : cases) EXPECT_EQ(common::SizeText(c.bytes), c.text) << c.bytes;
}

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
      {{2, 100000, 99}, "GAMES: 2 files, 100.0 KB -> 99 bytes, 99% saved",
       "GAMES: 2 files restored, 99 bytes -> 100.0 KB"},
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

// Files are counted, directories are not; the archive's size is its own.
TEST(ResultLine, TotalsComeFromTheArchiveBesideTheFiles) {
  testsupport::TempTree tree;
  tree.WriteFile("W/GAMES/A.TXT", std::string(5000, 'a'));
  tree.WriteFile("W/GAMES/SUB/B.TXT", "bee");
  const testsupport::RunResult zip = testsupport::RunProgram(
      {"/bin/sh", "-c", "cd '" + tree / "W/GAMES" + "' && '" + testsupport::BinPath("pkzip") + "' -a -r -p GAMES.DRS"});
  ASSERT_EQ(zip.status, 0) << zip.output << zip.errors;
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir((tree / "W").c_str()), 0);
  const std::optional<common::ArchiveTotals> totals = common::ReadArchiveTotals({"GAMES", "C:\\W\\GAMES", "GAMES.drs"});
  const std::optional<common::ArchiveTotals> missing = common::ReadArchiveTotals({"OTHER", "C:\\W\\OTHER", "OTHER.drs"});
  ASSERT_EQ(chdir(here), 0);
  ASSERT_TRUE(totals.has_value());
  EXPECT_EQ(totals->files, 2u);
  EXPECT_EQ(totals->bytes, 5003u);
  EXPECT_EQ(totals->archiveBytes, static_cast<std::uint64_t>(std::filesystem::file_size(tree / "W/GAMES/GAMES.DRS")));
  EXPECT_FALSE(missing.has_value());
}

}  // namespace
