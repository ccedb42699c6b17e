// The totals of the result line, read from an archive pkzip made beside
// the files (a link among them).
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "common/result_line.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"

namespace {

// Files and links are counted, each apart, directories are not; the archive's size is its own.
TEST(ResultLine, TotalsComeFromTheArchiveBesideTheFiles) {
  testsupport::TempTree tree;
  tree.WriteFile("W/GAMES/A.TXT", std::string(5000, 'a'));
  tree.WriteFile("W/GAMES/SUB/B.TXT", "bee");
  std::filesystem::create_symlink("A.TXT", tree / "W/GAMES/LINK");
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
  EXPECT_EQ(totals->links, 1u);
  EXPECT_EQ(totals->archiveBytes, static_cast<std::uint64_t>(std::filesystem::file_size(tree / "W/GAMES/GAMES.DRS")));
  EXPECT_FALSE(missing.has_value());
}

}  // namespace
