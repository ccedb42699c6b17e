// Erasing without following links: a path through a symbolic link names
// nothing, a path past the system's length limit still works, and the rules
// of the DOS view hold.
#include "host/no_follow_path.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "host/dos_path.h"
#include "tests/host/current_directory_guard.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;
using testsupport::PathExists;
using testsupport::TempTree;

TEST(FileEraser, ErasesFilesButNeverThroughALink) {
  TempTree tree;
  tree.WriteFile("T/DATA/L1.MAP", "1");
  tree.WriteFile("T/DATA/L2.MAP", "2");
  tree.WriteFile("OUTSIDE/L1.MAP", "keep");
  tree.WriteFile("T/RO.TXT", "read-only");
  fs::permissions(tree / "T/RO.TXT", fs::perms::owner_write, fs::perm_options::remove);
  fs::create_directory_symlink("../OUTSIDE", tree / "T/LINKED");
  fs::create_symlink("DATA/L2.MAP", tree / "T/FILELINK");
  const std::string t = host::ToDosPath(tree / "T") + "\\";

  host::FileEraser eraser;
  const struct {
    std::string dosPath;
    int expected;
    std::string gone;  // host path below the tree that must be gone after, or ""
  } cases[] = {
      {t + "DATA\\L1.MAP", 0, "T/DATA/L1.MAP"},
      {t + "LINKED\\L1.MAP", ENOENT, ""},       // the link is no directory
      {t + "data\\l2.map", 0, "T/DATA/L2.MAP"},   // case ignored, same cached directory
      {t + "FILELINK", 0, "T/FILELINK"},         // a link itself is erased, not its target
      {t + "RO.TXT", EACCES, ""},
      {t + "DATA", EISDIR, ""},
      {t + "NOSUCH\\X", ENOENT, ""},
      {"D:\\X", ENODEV, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(eraser.Erase(c.dosPath), c.expected) << c.dosPath;
    if (!c.gone.empty()) {
      EXPECT_FALSE(PathExists(tree / c.gone)) << c.dosPath;
    }
  }
  EXPECT_TRUE(PathExists(tree / "OUTSIDE/L1.MAP"));
  EXPECT_TRUE(PathExists(tree / "T/RO.TXT"));
  EXPECT_TRUE(PathExists(tree / "T/DATA"));
}

// A directory swapped for a link after the eraser opened it: the file the
// eraser reaches is still the one in the real directory, never the link's;
// a fresh look finds the link and erases nothing.
TEST(FileEraser, ADirectoryReplacedByALinkLeadsNowhereElse) {
  TempTree tree;
  tree.WriteFile("T/DATA/A.TXT", "a");
  tree.WriteFile("T/DATA/B.TXT", "b");
  tree.WriteFile("DECOY/B.TXT", "decoy");
  const std::string data = host::ToDosPath(tree / "T/DATA") + "\\";
  host::FileEraser eraser;
  ASSERT_EQ(eraser.Erase(data + "A.TXT"), 0);
  fs::rename(tree / "T/DATA", tree / "T/MOVED");
  fs::create_directory_symlink("../DECOY", tree / "T/DATA");
  tree.WriteFile("DECOY/A.TXT", "decoy");
  EXPECT_EQ(host::EraseFile(data + "A.TXT"), ENOENT);
  EXPECT_EQ(eraser.Erase(data + "B.TXT"), 0);
  EXPECT_FALSE(PathExists(tree / "T/MOVED/B.TXT"));
  EXPECT_TRUE(PathExists(tree / "DECOY/A.TXT"));
  EXPECT_TRUE(PathExists(tree / "DECOY/B.TXT"));
}

// Paths longer than PATH_MAX: every component is opened on its own.
TEST(FileEraser, WorksPastThePathLengthLimit) {
  TempTree tree;
  CurrentDirectoryGuard guard;
  std::string host = tree.path();
  ASSERT_EQ(chdir(host.c_str()), 0);
  const std::string level(200, 'D');
  for (int depth = 0; depth * 201 < PATH_MAX + 400; ++depth) {
    ASSERT_EQ(mkdir(level.c_str(), 0755), 0);
    ASSERT_EQ(chdir(level.c_str()), 0);
    host += "/" + level;
  }
  int fd = open("DEEP.TXT", O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  close(fd);
  ASSERT_GT(host.size(), static_cast<std::size_t>(PATH_MAX));
  EXPECT_EQ(host::EraseFile(host::ToDosPath(host + "/DEEP.TXT")), 0);
  EXPECT_NE(access("DEEP.TXT", F_OK), 0);
}

}  // namespace
