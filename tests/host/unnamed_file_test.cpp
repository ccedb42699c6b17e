// A file that takes its name only when ready: it never replaces a file at
// the name, and leaves no passing name behind.
#include "host/unnamed_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include <gtest/gtest.h>

#include "host/fd_io.h"
#include "tests/support/temp_tree.h"

namespace {

using testsupport::TempTree;

std::size_t EntriesIn(const std::string& directory) {
  std::size_t count = 0;
  // The iterator skips "." and ".." but not hidden files, so a leftover temporary name would be
  // counted.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(directory)) ++count;
  return count;
}

TEST(UnnamedFile, AppearsReadyAndNeverOverAnotherFile) {
  TempTree tree;
  tree.MakeDirectory("D");
  const host::UniqueFd directory(open((tree / "D").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));

  host::UnnamedFile made(directory.get(), "NEW.BAT", 0600);
  ASSERT_TRUE(made.valid());
  ASSERT_TRUE(host::WriteAll(made.fd(), "ready", 5));
  // The bytes go in through the descriptor while the name doesn't exist yet, so no one opening it
  // by name finds a half-written file.
  EXPECT_FALSE(testsupport::PathExists(tree / "D/NEW.BAT"));
  ASSERT_TRUE(made.Publish());
  EXPECT_EQ(testsupport::ReadFile(tree / "D/NEW.BAT"), "ready");
  EXPECT_EQ(EntriesIn(tree / "D"), 1u);

  host::UnnamedFile second(directory.get(), "NEW.BAT", 0600);
  ASSERT_TRUE(second.valid());
  // Cleared so that EEXIST below can't be left over from an earlier call.
  errno = 0;
  // A taken name doesn't stop construction; the clash shows only on publishing, which leaves the
  // first file's bytes alone.
  EXPECT_FALSE(second.Publish());
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(testsupport::ReadFile(tree / "D/NEW.BAT"), "ready");
  EXPECT_EQ(EntriesIn(tree / "D"), 1u);
}

}  // namespace
