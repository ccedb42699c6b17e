// Paths in the DOS view: conversion both ways, case-insensitive lookup,
// change of directory, free bytes and erasing.
#include "host/dos_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>

#include "tests/host/current_directory_guard.h"
#include "tests/support/temp_tree.h"

namespace {

using testsupport::TempTree;

// Repeated and trailing slashes collapse, so "/tmp//w/" gives "C:\tmp\w", while the root keeps its
// backslash.
TEST(DosPath, HostPathsShowInDosForm) {
  struct Case {
    const char* host;
    const char* dos;
  } cases[] = {
      {"/", "C:\\"},
      {"/tmp/w", "C:\\tmp\\w"},
      {"/tmp/w/GAMES", "C:\\tmp\\w\\GAMES"},
      {"/tmp//w/", "C:\\tmp\\w"},
      {"/a b/c.d", "C:\\a b\\c.d"},
  };
  for (const Case& c : cases) EXPECT_EQ(host::ToDosPath(c.host), c.dos) << c.host;
}

TEST(DosPath, DosPathsNameHostPaths) {
  TempTree tree;
  tree.WriteFile("Games/ReadMe.txt", "x");
  tree.MakeDirectory("sub");
  // Must come before chdir, or it would save the wrong directory. Being declared after the tree,
  // it also leaves the tree before that is removed.
  CurrentDirectoryGuard guard;
  ASSERT_EQ(chdir(tree.path().c_str()), 0);
  std::string dosTree = host::ToDosPath(tree.path());
  // An empty host means the path is refused for its drive. Dot components stay in the result as
  // typed while the names between them are still matched: ".\SUB\..\GAMES" becomes
  // "./sub/../Games".
  struct Case {
    std::string dos;
    std::optional<std::string> host;
  } cases[] = {
      {"GAMES\\README.TXT", "Games/ReadMe.txt"},         // case-insensitive, host spelling kept
      {"games/readme.txt", "Games/ReadMe.txt"},          // either separator
      {"C:GAMES", "Games"},                              // drive-relative
      {"c:games", "Games"},
      {"GAMES\\NEW.TXT", "Games/NEW.TXT"},               // a missing name is kept as typed
      {"NEW\\GAMES", "NEW/GAMES"},                       // and so is all after it
      {"..\\x", "../x"},
      {".\\SUB\\..\\GAMES", "./sub/../Games"},
      {"", "."},
      {"C:", "."},
      {dosTree + "\\GAMES", tree.path() + "/Games"},     // absolute
      {"\\", "/"},
      {"C:\\", "/"},
      {"D:\\x", std::nullopt},                           // invalid drive
      {"a:x", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(host::ToHostPath(c.dos), c.host) << c.dos;
}

TEST(DosPath, LookupPrefersExactMatchElseFirstInByteOrder) {
  TempTree tree;
  // Three of these names differ only in case, so the test needs a file system that tells them
  // apart.
  for (const char* name : {"games", "Games", "GAMES", "other"}) tree.WriteFile(name, name);
  std::string dir = host::ToDosPath(tree.path()) + "\\";
  struct Case {
    const char* typed;
    const char* found;
  } cases[] = {
      {"games", "games"},
      {"Games", "Games"},
      {"GAMES", "GAMES"},
      {"gAMES", "GAMES"},  // "GAMES" < "Games" < "games" in byte order
      {"OTHER", "other"},
  };
  for (const Case& c : cases) EXPECT_EQ(host::ToHostPath(dir + c.typed), tree / c.found) << c.typed;
}

TEST(DosPath, ChangeDirectoryTakesDriveLetterAndAnyCase) {
  TempTree tree;
  tree.MakeDirectory("Games/Sub");
  CurrentDirectoryGuard guard;
  ASSERT_EQ(chdir(tree.path().c_str()), 0);
  std::string dosTree = host::ToDosPath(tree.path());

  // The steps build on one another, each starting where the last one ended. The directory is
  // reported in its spelling on disk, "Games", though it was typed in lower case.
  EXPECT_EQ(host::ChangeDirectory("games"), 0);
  EXPECT_EQ(host::CurrentDirectory(), dosTree + "\\Games");
  EXPECT_EQ(host::CurrentHostDirectory(), tree.path() + "/Games");
  // A drive letter without a backslash is relative to the current directory, so this goes from
  // Games to Games\Sub.
  EXPECT_EQ(host::ChangeDirectory("c:SUB"), 0);
  EXPECT_EQ(host::CurrentDirectory(), dosTree + "\\Games\\Sub");
  EXPECT_EQ(host::ChangeDirectory("..\\.."), 0);
  EXPECT_EQ(host::CurrentDirectory(), dosTree);
  // A bare drive letter succeeds and changes nothing.
  EXPECT_EQ(host::ChangeDirectory("C:"), 0);
  EXPECT_EQ(host::CurrentDirectory(), dosTree);

  // Failures come back as errno values and leave the current directory as it was.
  EXPECT_EQ(host::ChangeDirectory("D:\\"), ENODEV);
  EXPECT_EQ(host::ChangeDirectory("missing"), ENOENT);
  EXPECT_EQ(host::CurrentDirectory(), dosTree);

  // Kept for last because it leaves the tree, on which the relative steps above depend.
  EXPECT_EQ(host::ChangeDirectory("C:\\"), 0);
  EXPECT_EQ(host::CurrentDirectory(), "C:\\");
  EXPECT_EQ(host::CurrentDrive(), 'C');
}

TEST(DosPath, EnterSubdirectoryNeverFollowsALink) {
  TempTree tree;
  tree.MakeDirectory("real");
  ASSERT_EQ(symlink((tree / "real").c_str(), (tree / "link").c_str()), 0);
  CurrentDirectoryGuard guard;
  ASSERT_EQ(chdir(tree.path().c_str()), 0);
  // The identity tells whether the process moved without relying on how a path is spelled.
  std::optional<host::DirectoryIdentity> top = host::CurrentDirectoryIdentity();

  EXPECT_FALSE(host::EnterSubdirectory("link"));
  EXPECT_EQ(host::CurrentDirectoryIdentity(), top);
  // The result is the identity of the directory entered, so it must equal what is read afterwards
  // from the new current directory.
  std::optional<host::DirectoryIdentity> entered = host::EnterSubdirectory("real");
  ASSERT_TRUE(entered);
  EXPECT_EQ(host::CurrentHostDirectory(), tree / "real");
  EXPECT_EQ(host::CurrentDirectoryIdentity(), entered);
}

// Sets or removes an environment variable for one test.
class EnvironmentOverride {
 public:
  // A null value removes the variable. The old value is copied before the change, since setenv and
  // unsetenv may invalidate what getenv returned.
  EnvironmentOverride(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) saved_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  // A variable that was not set before is removed again and not left as an empty string.
  ~EnvironmentOverride() {
    if (saved_) {
      setenv(name_, saved_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the object, as a string literal does.
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(DosPath, FreeBytesOfTheDrive) {
  {
    // Without the variable the figure depends on the machine, so only its sign can be checked. A
    // drive other than C gives -1.
    EnvironmentOverride unset("TROVEX_FREE_BYTES", nullptr);
    EXPECT_GE(host::FreeBytes('C'), 0);
    EXPECT_GE(host::FreeBytes('c'), 0);
    EXPECT_EQ(host::FreeBytes('D'), -1);
  }
  struct Case {
    const char* staged;
    long long expected;
  } cases[] = {
      {"12345678901", 12345678901LL},  // beyond 32 bits
      {"0", 0},
      {"-1", -1},
  };
  for (const Case& c : cases) {
    // Lives for one pass of the loop, so each value is undone before the next is set.
    EnvironmentOverride staged("TROVEX_FREE_BYTES", c.staged);
    EXPECT_EQ(host::FreeBytes('C'), c.expected) << c.staged;
  }
  // Text that is no number must not turn into a negative result such as the -1 of an unknown
  // drive.
  EnvironmentOverride notANumber("TROVEX_FREE_BYTES", "lots");
  EXPECT_GE(host::FreeBytes('C'), 0);
}

TEST(DosPath, EraseFileRemovesFilesOnly) {
  TempTree tree;
  tree.WriteFile("SUBDEL.BAT", "x");
  tree.MakeDirectory("DIR");
  std::string dir = host::ToDosPath(tree.path()) + "\\";

  // The file is found in any case, and the same erase repeated below gives ENOENT because the
  // first one really removed it.
  EXPECT_EQ(host::EraseFile(dir + "subdel.bat"), 0);
  EXPECT_FALSE(testsupport::PathExists(tree / "SUBDEL.BAT"));
  EXPECT_EQ(host::EraseFile(dir + "SUBDEL.BAT"), ENOENT);
  EXPECT_EQ(host::EraseFile(dir + "DIR"), EISDIR);
  EXPECT_TRUE(testsupport::PathExists(tree / "DIR"));
  EXPECT_EQ(host::EraseFile("D:\\X"), ENODEV);
  tree.WriteFile("KEEP.TXT", "x");
  // On POSIX systems removing a file needs write permission on its directory, not on the file.
  // EACCES therefore has to come from a check of the file itself, and the file must survive.
  std::filesystem::permissions(tree / "KEEP.TXT", std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  EXPECT_EQ(host::EraseFile(dir + "KEEP.TXT"), EACCES);
  EXPECT_TRUE(testsupport::PathExists(tree / "KEEP.TXT"));
}

}  // namespace
