// The shrink's calls in directories held open, on real files: entries of
// this system's own made, moved and removed by descriptor, the copy with
// its access, the lock of a live run, the way back, and the look-ups.
#include <cerrno>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "host/directory_fd.h"
#include "host/dos_path.h"
#include "host/fd_io.h"
#include "host/file_copy.h"
#include "host/file_status.h"
#include "host/symbolic_link.h"
#include "host/unnamed_file.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

bool Writable(const std::string& path) {
  return (fs::status(path).permissions() & fs::perms::owner_write) != fs::perms::none;
}

TEST(HeldDirectory, OwnEntriesAreMadeMovedAndRemovedByDescriptor) {
  testsupport::TempTree tree;
  tree.WriteFile("W/ARCHIVE.DRS", "the old archive");
  tree.WriteFile("W/GONE.DRS", "");
  fs::permissions(tree / "W/ARCHIVE.DRS", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const host::UniqueFd w = host::OpenDirectory(tree / "W");
  ASSERT_TRUE(w.valid());

  const std::string kept = host::OwnEntryName(".ARCHIVE.DRS", "kept");
  ASSERT_EQ(host::MakePrivateDirectoryAt(w.get(), kept), 0);
  EXPECT_EQ(host::MakePrivateDirectoryAt(w.get(), kept), EEXIST);
  host::UniqueFd keptFd = host::OpenSubdirectory(w.get(), kept);
  ASSERT_TRUE(keptFd.valid());

  // The copy: new only, with the original's bytes and access.
  const host::UniqueFd in = host::OpenFileAt(w.get(), "ARCHIVE.DRS");
  host::UniqueFd out = host::CreateFileAt(keptFd.get(), "old.part");
  ASSERT_TRUE(in.valid() && out.valid());
  EXPECT_FALSE(host::CreateFileAt(keptFd.get(), "old.part").valid());
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(host::CopyContent(in.get(), out.get()), 0);
  EXPECT_EQ(host::CopyAccess(in.get(), out.get()), 0);
  EXPECT_TRUE(host::CloseReportingFailure(out));
  EXPECT_EQ(host::RenameAt(keptFd.get(), "old.part", "old"), 0);
  EXPECT_EQ(host::SyncDirectory(keptFd.get()), 0);
  const std::string copy = (fs::path(tree / "W") / kept / "old").string();
  EXPECT_EQ(testsupport::ReadFile(copy), "the old archive");
  EXPECT_FALSE(Writable(copy));

  // Moved back over another file, into the directory above; then the
  // directory of its own goes.
  EXPECT_EQ(host::MoveEntry(keptFd.get(), "old", w.get(), "GONE.DRS"), 0);
  EXPECT_EQ(testsupport::ReadFile(tree / "W/GONE.DRS"), "the old archive");
  EXPECT_EQ(host::MoveEntry(keptFd.get(), "old", w.get(), "GONE.DRS"), ENOENT);
  keptFd.reset();
  EXPECT_EQ(host::RemoveDirectoryAt(w.get(), kept), 0);
  EXPECT_FALSE(fs::exists(fs::path(tree / "W") / kept));
  EXPECT_EQ(host::RemoveDirectoryAt(w.get(), kept), ENOENT);
}

TEST(HeldDirectory, NamesAndOwnersAreLookedUpInTheDirectoryHeld) {
  testsupport::TempTree tree;
  tree.WriteFile("W/SubDel.Bat", "");
  const host::UniqueFd w = host::OpenDirectory(tree / "W");
  ASSERT_TRUE(w.valid());
  // Moved away, the directory is still the one held (on Windows, where it
  // is held in place, no one moves it).
  std::error_code moved;
  fs::rename(tree / "W", tree / "MOVED", moved);
  const std::string now = moved ? tree / "W" : tree / "MOVED";
  EXPECT_EQ(host::FindEntryNameIn(w.get(), "SUBDEL.BAT"), "SubDel.Bat");
  EXPECT_EQ(host::FindEntryNameIn(w.get(), "OTHER.BAT"), std::nullopt);
  EXPECT_TRUE(host::OwnedByCurrentUserAt(w.get(), "SubDel.Bat"));
  EXPECT_FALSE(host::OwnedByCurrentUserAt(w.get(), "OTHER.BAT"));
  EXPECT_EQ(host::WriteAccessIn(w.get()), 0);
  // A probe of the right to write leaves nothing behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(now), fs::directory_iterator()), 1);
}

TEST(HeldDirectory, TheWayBackLeadsToTheDirectoryHeld) {
  testsupport::TempTree tree;
  tree.MakeDirectory("W/GAMES");
  const std::string saved = host::CurrentHostDirectory();
  ASSERT_EQ(host::ChangeDirectory(tree / "W"), 0);
  const host::UniqueFd back = host::HoldWayBack(".");
  ASSERT_TRUE(back.valid());
  ASSERT_EQ(host::ChangeDirectory("GAMES"), 0);
  EXPECT_EQ(host::ChangeToHeldDirectory(back.get()), 0);
  const std::optional<host::FileStatus> here = host::StatusOfPath(".");
  const std::optional<host::FileStatus> w = host::StatusOfPath(tree / "W");
  ASSERT_TRUE(here && w);
  EXPECT_EQ(here->identity, w->identity);
  EXPECT_EQ(host::ChangeDirectory(saved), 0);
  EXPECT_FALSE(host::HoldWayBack(tree / "W/NONE").valid());
  tree.WriteFile("W/FILE", "");
  EXPECT_FALSE(host::HoldWayBack(tree / "W/FILE").valid());
}

TEST(HeldDirectory, ALiveRunsLockIsHeldAloneAndLeavesTheBytesOpen) {
  testsupport::TempTree tree;
  tree.WriteFile("SUBDEL.BAT", "");
  const host::UniqueFd directory = host::OpenDirectory(tree.path());
  ASSERT_TRUE(directory.valid());
  host::UniqueFd holder = host::OpenFileAt(directory.get(), "SUBDEL.BAT");
  const host::UniqueFd other = host::OpenFileAt(directory.get(), "SUBDEL.BAT");
  ASSERT_TRUE(holder.valid() && other.valid());
  ASSERT_TRUE(host::TryLockExclusive(holder.get()));
  EXPECT_FALSE(host::TryLockExclusive(other.get()));
  // The interpreter still writes the script, and the check reads it.
  tree.WriteFile("SUBDEL.BAT", "@ECHO OFF\r\n");
  char bytes[16] = {};
  EXPECT_EQ(host::ReadAt(other.get(), bytes, sizeof bytes, 0), 11);
  holder.reset();
  EXPECT_TRUE(host::TryLockExclusive(other.get()));
}

// The erase script as the shrink holds it: made without a name, locked,
// then named, while the interpreter writes it through its name and the
// check reads it through the descriptor held; and erased at the end.
TEST(HeldDirectory, AScriptHeldIsWrittenByNameBesideItsHolder) {
  testsupport::TempTree tree;
  const host::UniqueFd directory = host::OpenDirectory(tree.path());
  ASSERT_TRUE(directory.valid());
  host::UniqueFd held;
  {
    host::UnnamedFile file(directory.get(), "SUBDEL.BAT", 0600);
    ASSERT_TRUE(file.valid());
    held = host::ShareForWriting(file.fd());
    ASSERT_TRUE(held.valid());
    ASSERT_TRUE(host::TryLockExclusive(held.get()));
    ASSERT_TRUE(file.Publish());
  }
  tree.WriteFile("SUBDEL.BAT", "@ECHO OFF\r\n");
  char bytes[16] = {};
  EXPECT_EQ(host::ReadAt(held.get(), bytes, sizeof bytes, 0), 11);
  const host::UniqueFd other = host::OpenFileAt(directory.get(), "SUBDEL.BAT");
  ASSERT_TRUE(other.valid());
  EXPECT_FALSE(host::TryLockExclusive(other.get()));
  EXPECT_EQ(host::RemoveFileAt(directory.get(), "SUBDEL.BAT"), 0);
}

}  // namespace
