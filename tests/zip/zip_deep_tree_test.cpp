// A tree deeper than the system's path limit packs and restores byte for
// byte. Paths that long can't be named whole, so the tree is made, compared
// and removed here one directory at a time, by descriptors.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <map>
#include <string>

#include "tests/support/temp_tree.h"
#include "tests/zip/zip_test_tree.h"

namespace {

using testsupport::TempTree;
using ziptest::RunTool;

// 2,500 levels of "D/": 5,000 bytes, past PATH_MAX.
constexpr int kDepth = 2500;
static_assert(2 * kDepth > PATH_MAX);

int OpenDir(int parent, const char* name) { return openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW); }

void WriteAt(int dir, const char* name, const std::string& content) {
  int fd = openat(dir, name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << name;
  ASSERT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  close(fd);
}

// A chain D/D/.../D below dir with files at the top, in the middle and at
// the bottom (where a link points at the bottom file).
void MakeChain(int top) {
  int dir = dup(top);
  WriteAt(dir, "TOP.TXT", "top\n");
  for (int level = 1; level <= kDepth; ++level) {
    ASSERT_EQ(mkdirat(dir, "D", 0755), 0);
    int next = OpenDir(dir, "D");
    close(dir);
    ASSERT_GE(next, 0);
    dir = next;
    if (level == kDepth / 2) WriteAt(dir, "MID.TXT", std::string(100000, 'm') + "middle\n");
  }
  WriteAt(dir, "BOTTOM.TXT", "bottom\n");
  ASSERT_EQ(symlinkat("BOTTOM.TXT", dir, "LINK"), 0);
  close(dir);
}

// A directory's entries but "D": file contents, link targets ("-> ..."),
// directories as "<dir>".
std::map<std::string, std::string> Listing(int dir) {
  std::map<std::string, std::string> entries;
  DIR* stream = fdopendir(dup(dir));
  while (dirent* entry = readdir(stream)) {
    std::string name = entry->d_name;
    if (name == "." || name == ".." || name == "D") continue;
    struct stat st;
    fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW);
    std::string content(static_cast<std::size_t>(st.st_size), '\0');
    if (S_ISLNK(st.st_mode)) {
      content = "-> " + std::string(content.size(), '\0');
      EXPECT_EQ(readlinkat(dir, name.c_str(), content.data() + 3, content.size() - 3),
                static_cast<ssize_t>(content.size() - 3));
    } else if (S_ISDIR(st.st_mode)) {
      content = "<dir>";
    } else {
      int fd = openat(dir, name.c_str(), O_RDONLY);
      content.resize(static_cast<std::size_t>(pread(fd, content.data(), content.size(), 0)));
      close(fd);
    }
    entries[name] = content;
  }
  closedir(stream);
  return entries;
}

// Compares two chains level by level; the first difference, or "".
std::string ChainDifference(int expectedTop, int actualTop) {
  int expected = dup(expectedTop);
  int actual = dup(actualTop);
  std::string difference;
  for (int level = 0; difference.empty() && expected >= 0; ++level) {
    if (actual < 0) {
      difference = "level " + std::to_string(level) + " missing";
      break;
    }
    auto want = Listing(expected);
    auto got = Listing(actual);
    if (level == 0) want.erase("GAMES.DRS");
    if (want != got) difference = "level " + std::to_string(level) + " differs";
    int nextExpected = OpenDir(expected, "D");
    int nextActual = OpenDir(actual, "D");
    close(expected);
    close(actual);
    expected = nextExpected;
    actual = nextActual;
  }
  if (difference.empty() && actual >= 0) difference = "restored chain is deeper";
  if (actual >= 0) close(actual);
  if (expected >= 0) close(expected);
  return difference;
}

// Removes a chain from the bottom up, so the temporary tree can go.
void RemoveChain(int top) {
  int dir = dup(top);
  int depth = 0;
  for (int next; (next = OpenDir(dir, "D")) >= 0; ++depth) {
    close(dir);
    dir = next;
  }
  for (; depth >= 0; --depth) {
    for (const auto& [name, content] : Listing(dir)) unlinkat(dir, name.c_str(), 0);
    if (depth == 0) break;
    int parent = OpenDir(dir, "..");
    close(dir);
    dir = parent;
    unlinkat(dir, "D", AT_REMOVEDIR);
  }
  close(dir);
}

TEST(ZipDeepTree, TreePastThePathLimitPacksAndRestoresByteForByte) {
  TempTree tree;
  tree.MakeDirectory("GAMES");
  tree.MakeDirectory("OUT");
  int games = open((tree / "GAMES").c_str(), O_RDONLY | O_DIRECTORY);
  int out = open((tree / "OUT").c_str(), O_RDONLY | O_DIRECTORY);
  MakeChain(games);

  auto packed = RunTool("pkzip", {"-A", "-p", "-r", "GAMES.DRS", "*.*"}, tree / "GAMES");
  EXPECT_EQ(packed.status, 0) << packed.errors.substr(0, 500);
  auto restored = RunTool("pkunzip", {"-d", "../GAMES/GAMES.DRS"}, tree / "OUT");
  EXPECT_EQ(restored.status, 0) << restored.errors.substr(0, 500);
  EXPECT_EQ(ChainDifference(games, out), "");

  RemoveChain(games);
  RemoveChain(out);
  close(games);
  close(out);
}

}  // namespace
