// DIR on every host: the header, the wide form, the totals, a layout that
// fits 80 columns, and what finds nothing.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/doscmd/doscmd_run.h"

namespace {

using doscmdtest::DosForm;
using doscmdtest::Lines;
using doscmdtest::RunDoscmd;
using doscmdtest::WideNames;
using testsupport::TempTree;

const std::string kLongName = "a_really_long_name_without_any_extension_at_all_0123456789";

// The screen columns a line of UTF-8 text takes: one a character.
std::size_t Columns(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void ExpectFitsEightyColumns(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) EXPECT_LE(Columns(line), 80u) << line;
}

// "dir *./w", as the programs run it, shows exactly the names without an
// extension: subdirectories (and "." and "..") in brackets, files plain;
// hidden entries never.
TEST(Dir, NamesWithoutExtensionInWideForm) {
  TempTree tree;
  for (const char* file : {"README", "Makefile", "a.txt", "archive.tar.gz", "games.drs", ".hidden"}) {
    tree.WriteFile(file, "x");
  }
  tree.WriteFile(kLongName, "x");
  for (const char* directory : {"GAMES", "old.v1", ".cache"}) tree.MakeDirectory(directory);
  const std::vector<std::string> expected = {"[.]", "[..]", kLongName, "[GAMES]", "Makefile", "README"};
  for (const char* line : {"dir *./w", "DIR *. /W", "dir/w *.", "Dir /w *."}) {
    SCOPED_TRACE(line);
    auto result = RunDoscmd(line, tree.path());
    EXPECT_EQ(result.status, 0) << result.errors;
    std::vector<std::string> lines = Lines(result.output);
    ASSERT_GE(lines.size(), 5u) << result.output;
    EXPECT_EQ(lines[1], " Directory of " + DosForm(tree.path()));
    EXPECT_EQ(WideNames(lines), expected) << result.output;
    EXPECT_NE(lines[lines.size() - 2].find(" 3 file(s) "), std::string::npos) << lines[lines.size() - 2];
    ExpectFitsEightyColumns(lines);
  }
}

// The screen column where each word of a line starts.
std::vector<std::size_t> WordStarts(const std::string& line) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != ' ' && (i == 0 || line[i - 1] == ' ')) starts.push_back(Columns(line.substr(0, i)));
  }
  return starts;
}

// One long name widens only its own column: the others keep several names
// a line, and every column starts in the same place on each line, counted
// in characters whatever bytes the letters take.
TEST(Dir, WideColumnsEachAsWideAsTheirLongestName) {
  struct Case {
    const char* what;
    std::vector<std::string> names;
  } cases[] = {
      {"one long name", {std::string(40, 'L'), "A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A9"}},
      {"letters of two bytes", {"ÄRGER", "ÜBUNG", "A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8"}},
      {"a long name of such letters", {std::string(20, 'L') + "ÄÖÜ", "ÄRGER", "ÜBUNG", "A1", "A2", "A3", "A4", "A5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree tree;
    for (const std::string& name : c.names) tree.WriteFile(name, "x");
    auto result = RunDoscmd("dir /w", tree.path());
    EXPECT_EQ(result.status, 0) << result.errors;
    const std::vector<std::string> lines = Lines(result.output);
    ASSERT_GE(lines.size(), 6u) << result.output;
    const std::vector<std::string> entryLines(lines.begin() + 3, lines.end() - 2);
    // ".", ".." and the names: at least two a line, on more than one line.
    EXPECT_LE(entryLines.size(), (c.names.size() + 2) / 2) << result.output;
    ASSERT_GT(entryLines.size(), 1u) << result.output;
    EXPECT_EQ(WideNames(lines).size(), c.names.size() + 2) << result.output;
    const std::vector<std::size_t> columns = WordStarts(entryLines.front());
    for (const std::string& line : entryLines) {
      const std::vector<std::size_t> starts = WordStarts(line);
      ASSERT_LE(starts.size(), columns.size()) << result.output;
      EXPECT_TRUE(std::equal(starts.begin(), starts.end(), columns.begin())) << result.output;
    }
    ExpectFitsEightyColumns(lines);
  }
}

// In the normal listing too, the size column starts in one place on every
// line, whatever bytes the names' letters take.
TEST(Dir, NormalListingAlignsNamesByCharacters) {
  TempTree tree;
  for (const char* name : {"ÄRGER.TXT", "ÜBUNG.TXT", "PLAIN.TXT"}) tree.WriteFile(name, "12345");
  auto result = RunDoscmd("dir *.txt", tree.path());
  EXPECT_EQ(result.status, 0) << result.errors;
  const std::vector<std::string> lines = Lines(result.output);
  ASSERT_EQ(lines.size(), 8u) << result.output;
  for (int i = 3; i < 6; ++i) {
    const std::vector<std::size_t> starts = WordStarts(lines[i]);
    ASSERT_EQ(starts.size(), 4u) << lines[i];  // name, size, date, time
    EXPECT_EQ(starts[1], WordStarts(lines[5])[1]) << result.output;
  }
}

TEST(Dir, NormalListingWithTotals) {
  TempTree tree;
  tree.WriteFile("a.txt", "12345");
  tree.WriteFile("b.dat", std::string(1000, 'b'));
  tree.WriteFile(kLongName + ".txt", "");
  tree.MakeDirectory("sub");
  auto result = RunDoscmd("dir", tree.path(), doscmdtest::WithEnv("TROVEX_FREE_BYTES", "123456789"));
  EXPECT_EQ(result.status, 0) << result.errors;
  std::vector<std::string> lines = Lines(result.output);
  ASSERT_EQ(lines.size(), 12u) << result.output;
  EXPECT_EQ(lines[0], " Volume in drive C has no label");
  EXPECT_EQ(lines[1], " Directory of " + DosForm(tree.path()));
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3].substr(0, 2), ". ");
  EXPECT_NE(lines[3].find("<DIR>"), std::string::npos);
  EXPECT_EQ(lines[4].substr(0, 3), ".. ");
  EXPECT_EQ(lines[5].substr(0, 6), "a.txt ");
  EXPECT_NE(lines[5].find(" 5 "), std::string::npos) << lines[5];
  EXPECT_EQ(lines[6], kLongName + ".txt");  // too long for its column: a line of its own
  EXPECT_NE(lines[7].find(" 0 "), std::string::npos) << lines[7];
  EXPECT_EQ(lines[8].substr(0, 6), "b.dat ");
  EXPECT_NE(lines[8].find(" 1,000 "), std::string::npos) << lines[8];
  EXPECT_EQ(lines[9].substr(0, 4), "sub ");
  EXPECT_EQ(lines[10], "         3 file(s)          1,005 bytes");
  EXPECT_EQ(lines[11], "         3 dir(s)     123,456,789 bytes free");
  ExpectFitsEightyColumns(lines);
}

TEST(Dir, NothingFoundOrBadSwitch) {
  TempTree tree;
  for (const char* line : {"dir nothing*", "dir nodir\\*.*", "dir /x", "dir a b"}) {
    SCOPED_TRACE(line);
    auto result = RunDoscmd(line, tree.path());
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.errors, "");
  }
}

}  // namespace
