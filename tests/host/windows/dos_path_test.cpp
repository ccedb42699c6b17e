// The DOS view on Windows: native paths, the current directory the host
// keeps (held open, any length), entering a subdirectory never through a
// link, identities, free bytes and erasing, never through a link either.
#include "host/dos_path.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>

#include "host/dos_search.h"
#include "host/no_follow_path.h"
#include "tests/host/windows/windows_fixture.h"
#include "tests/support/temp_tree.h"
#include "tests/support/windows/links.h"
#include "host/wide_text.h"

namespace {

using hostwindows::CurrentDirectoryKept;
using testsupport::TempTree;

// A letter no drive of this system has.
std::string MissingDrive() {
  const DWORD drives = GetLogicalDrives();
  for (char letter = 'B'; letter <= 'Y'; ++letter) {
    if ((drives & (1u << (letter - 'A'))) == 0) return std::string(1, letter) + ":\\";
  }
  return {};
}

TEST(WindowsDosPath, PathsAreNativeAndEveryDriveIsTheSystems) {
  EXPECT_EQ(host::ToDosPath("C:/users/x/GAMES"), "C:\\users\\x\\GAMES");
  EXPECT_EQ(host::ToHostPath("C:\\users\\x"), "C:\\users\\x");
  EXPECT_EQ(host::ToHostPath("sub/a.txt"), "sub\\a.txt");
  const std::string missing = MissingDrive();
  ASSERT_FALSE(missing.empty());
  EXPECT_EQ(host::ToHostPath(missing + "X"), std::nullopt);
  EXPECT_EQ(host::ChangeDirectory(missing), ENODEV);
  EXPECT_EQ(host::FreeBytes('1'), -1);
}

TEST(WindowsDosPath, SubdirectoryEnteredAndLeftKeepsIdentities) {
  CurrentDirectoryKept kept;
  TempTree tree;
  tree.MakeDirectory("Games/Sub");
  ASSERT_EQ(host::ChangeDirectory(tree.path()), 0);
  const std::optional<host::DirectoryIdentity> top = host::CurrentDirectoryIdentity();
  ASSERT_TRUE(top);
  std::optional<host::DirectoryIdentity> games = host::EnterSubdirectory("Games");
  ASSERT_TRUE(games);
  EXPECT_EQ(host::CurrentDirectoryIdentity(), games);
  EXPECT_NE(*games, *top);
  EXPECT_EQ(host::KnownCurrentDirectory(), host::ToDosPath(tree.path()) + "\\Games");
  // The directories above, up to the drive's root: Games, the tree, ...
  std::optional<std::vector<host::DirectoryIdentity>> above = host::CurrentDirectoryAndAbove();
  ASSERT_TRUE(above);
  ASSERT_GE(above->size(), 3u);
  EXPECT_EQ((*above)[0], *games);
  EXPECT_EQ((*above)[1], *top);
  // The name typed in another case names the same directory.
  ASSERT_EQ(host::ChangeDirectory(".."), 0);
  EXPECT_EQ(host::CurrentDirectoryIdentity(), top);
  ASSERT_EQ(host::ChangeDirectory("GAMES\\SUB"), 0);
  ASSERT_EQ(host::ChangeDirectory("..\\.."), 0);
  EXPECT_EQ(host::CurrentDirectoryIdentity(), top);
  EXPECT_FALSE(host::EnterSubdirectory("MISSING"));
}

// While a directory is current, it is held: no one renames it from under
// the walk, so the names below it keep meaning what they meant.
TEST(WindowsDosPath, TheCurrentDirectoryCannotBeRenamed) {
  CurrentDirectoryKept kept;
  TempTree tree;
  tree.MakeDirectory("HELD");
  ASSERT_EQ(host::ChangeDirectory(tree / "HELD"), 0);
  EXPECT_FALSE(MoveFileW(host::WideText(tree / "HELD").c_str(), host::WideText(tree / "MOVED").c_str()));
  ASSERT_EQ(host::ChangeDirectory(tree.path()), 0);
  EXPECT_TRUE(MoveFileW(host::WideText(tree / "HELD").c_str(), host::WideText(tree / "MOVED").c_str()));
}

TEST(WindowsDosPath, ALinkToADirectoryIsNeverEntered) {
  CurrentDirectoryKept kept;
  TempTree tree;
  tree.WriteFile("OUT/KEEP.TXT", "k");
  tree.MakeDirectory("IN");
  const testsupport::SymbolicLink link(tree / "OUT", tree / "IN/LINK", true);
  if (!link.made()) GTEST_SKIP() << "no links here";
  ASSERT_EQ(host::ChangeDirectory(tree / "IN"), 0);
  const std::optional<host::DirectoryIdentity> in = host::CurrentDirectoryIdentity();
  errno = 0;
  EXPECT_FALSE(host::EnterSubdirectory("LINK"));
  EXPECT_EQ(errno, ELOOP);
  EXPECT_EQ(host::CurrentDirectoryIdentity(), in);
  // Erasing the link, or a path through it, never reaches what it names.
  EXPECT_EQ(host::EraseFile(tree / "IN/LINK/KEEP.TXT"), ENOENT);
  host::FileEraser eraser;
  EXPECT_EQ(eraser.Erase("LINK\\KEEP.TXT"), ENOENT);
  host::EraseFile("LINK");
  EXPECT_TRUE(testsupport::PathExists(tree / "OUT/KEEP.TXT"));
}

// Paths far past the 260 characters of the system's own current directory.
TEST(WindowsDosPath, LongPathsAreWalkedSearchedAndErased) {
  CurrentDirectoryKept kept;
  TempTree tree;
  const std::string name = "a-directory-name-of-thirty-one";
  const int levels = 24;
  const std::string bottom = hostwindows::MakeDeepChain(tree.path(), name, levels);
  hostwindows::WriteLongFile(bottom + "\\BOTTOM.TXT", "b");
  ASSERT_EQ(host::ChangeDirectory(tree.path()), 0);
  for (int i = 0; i < levels; ++i) ASSERT_TRUE(host::EnterSubdirectory(name)) << "level " << i;
  const std::optional<std::string> here = host::KnownCurrentDirectory();
  ASSERT_TRUE(here);
  EXPECT_GT(here->size(), 700u);
  EXPECT_EQ(*here, host::ToDosPath(bottom));
  host::DosSearch search;
  ASSERT_TRUE(search.First("*.TXT", host::kAnyEntry));
  EXPECT_EQ(search.Entry().name, "BOTTOM.TXT");
  EXPECT_TRUE(host::FileExists("bottom.txt"));
  EXPECT_GT(host::FreeBytes(host::CurrentDrive()), 0);
  EXPECT_EQ(host::EraseFile(bottom + "\\BOTTOM.TXT"), 0);
  EXPECT_FALSE(host::FileExists("BOTTOM.TXT"));
  // Back up by ".." to the top, with every level held and let go on the way.
  for (int i = 0; i < levels; ++i) ASSERT_EQ(host::ChangeDirectory(".."), 0);
  EXPECT_EQ(host::KnownCurrentDirectory(), host::ToDosPath(tree.path()));
}

TEST(WindowsDosPath, EraseTakesOnlyFilesThatMayBeErased) {
  TempTree tree;
  tree.WriteFile("PLAIN.TXT", "p");
  tree.WriteFile("LOCKED.TXT", "r");
  hostwindows::SetAttributes(tree / "LOCKED.TXT", FILE_ATTRIBUTE_READONLY);
  tree.MakeDirectory("DIR");
  const struct {
    const char* name;
    int error;
    bool gone;
  } cases[] = {
      {"PLAIN.TXT", 0, true},
      {"LOCKED.TXT", EACCES, false},
      {"DIR", EISDIR, false},
      {"MISSING.TXT", ENOENT, false},
  };
  host::FileEraser eraser;  // one for all: it keeps the directory open between them
  for (const auto& c : cases) {
    EXPECT_EQ(eraser.Erase(tree / c.name), c.error) << c.name;
    EXPECT_EQ(testsupport::PathExists(tree / c.name), !c.gone && c.error != ENOENT) << c.name;
  }
  hostwindows::SetAttributes(tree / "LOCKED.TXT", FILE_ATTRIBUTE_NORMAL);
}

TEST(WindowsDosPath, FreeBytesComeFromTheVolumeUnlessStaged) {
  EXPECT_GT(host::FreeBytes(host::CurrentDrive()), 0);
  SetEnvironmentVariableW(L"TROVEX_FREE_BYTES", L"12345");
  EXPECT_EQ(host::FreeBytes(host::CurrentDrive()), 12345);
  SetEnvironmentVariableW(L"TROVEX_FREE_BYTES", nullptr);
}

}  // namespace
