// Nobody reads through an archive what they could not read in the tree:
// the archive's mode grants a class no more than the least readable way to
// any of its files, an update never widens it, and no access control list
// inherited from the subdirectory reaches the archive or the files restored.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/access_lists.h"
#include "tests/support/temp_tree.h"
#include "tests/zip/zip_test_tree.h"

namespace {

using testsupport::TempTree;
using ziptest::kPack;
using ziptest::kUpdate;
using ziptest::RunTool;

// Paths below the tree with the modes they get: one ending in '/' is a
// directory, made when missing; any other a file, written when missing.
using Modes = std::vector<std::pair<std::string, mode_t>>;

void SetModes(const TempTree& tree, const Modes& modes) {
  for (const auto& [path, mode] : modes) {
    if (path.back() == '/') {
      tree.MakeDirectory(path);
    } else if (!testsupport::PathExists(tree / path)) {
      tree.WriteFile(path, path);
    }
    ASSERT_EQ(chmod((tree / path).c_str(), mode), 0) << path;
  }
}

// The permission bits of path in octal, as chmod takes them ("0600").
std::string ModeOf(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return "missing";
  char text[8];
  std::snprintf(text, sizeof text, "%04o", st.st_mode & 07777);
  return text;
}

testsupport::RunOptions Umask022() {
  testsupport::RunOptions options;
  options.shellPrefix = "umask 022;";
  return options;
}

// Group and other may read the archive only when they may read every file
// in it, each directory on the way from the subdirectory letting them
// search it; an update starts from the old archive's mode and counts the
// entries it keeps by their files.
TEST(ZipArchiveMode, NoMoreReadableThanTheLeastReadableWayToAFile) {
  struct Case {
    const char* label;
    Modes packed;
    Modes beforeUpdate;  // empty: no update
    const char* expected;
  };
  const Case cases[] = {
      {"all shared, a subdirectory too", {{"GAMES/a", 0644}, {"GAMES/SUB/b", 0644}}, {}, "0644"},
      {"one private key", {{"GAMES/a", 0644}, {"GAMES/b", 0600}}, {}, "0600"},
      {"group and other each missing once", {{"GAMES/a", 0640}, {"GAMES/b", 0604}}, {}, "0600"},
      {"a shared file in a private directory", {{"GAMES/SUB/b", 0644}, {"GAMES/SUB/", 0700}}, {}, "0600"},
      {"a group-only directory", {{"GAMES/a", 0644}, {"GAMES/SUB/b", 0644}, {"GAMES/SUB/", 0750}}, {}, "0640"},
      {"the subdirectory itself private", {{"GAMES/a", 0644}, {"GAMES/", 0700}}, {}, "0600"},
      {"an update never widens", {{"GAMES/a", 0644}}, {{"GAMES/GAMES.drs", 0600}, {"GAMES/later", 0644}}, "0600"},
      {"an update narrows", {{"GAMES/a", 0644}}, {{"GAMES/later", 0640}}, "0640"},
      {"a kept entry's directory made private", {{"GAMES/SUB/a", 0644}}, {{"GAMES/SUB/", 0700}}, "0600"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempTree tree;
    SetModes(tree, c.packed);
    auto packed = RunTool("pkzip", kPack, tree / "GAMES", Umask022());
    ASSERT_EQ(packed.status, 0) << packed.errors;
    if (!c.beforeUpdate.empty()) {
      SetModes(tree, c.beforeUpdate);
      auto updated = RunTool("pkzip", kUpdate, tree / "GAMES", Umask022());
      ASSERT_EQ(updated.status, 0) << updated.errors;
    }
    EXPECT_EQ(ModeOf(tree / "GAMES/GAMES.drs"), c.expected);
  }
}

// A user the mode bits don't name, given access by access lists alone.
constexpr const char* kHer = "4321";

// Runs setfacl with args, the last a path below the tree; empty when done.
std::string GiveAccessList(const TempTree& tree, std::vector<std::string> args) {
  args.back() = tree / args.back();
  return testsupport::SetAccessList(args);
}

// An access list on the way (a default list on the subdirectory, which its
// files inherit, one on a directory below it, one given to a file whose
// entry an update keeps) leaves the archive to its owner, with no list of
// its own; pkunzip restoring into the subdirectory gives back the archived
// modes and no inherited list beyond them.
TEST(ZipArchiveMode, AccessListsOnTheWayReachNeitherArchiveNorRestoredFiles) {
  struct Case {
    const char* label;
    std::vector<std::string> setfacl;  // the last word a path below the tree
    bool thenUpdate;                   // given to the packed tree, then updated; else before the files are written
  };
  const std::string her = std::string("u:") + kHer;
  const Case cases[] = {
      {"default list on the subdirectory", {"-d", "-m", her + ":rwx", "GAMES"}, false},
      {"access list on a directory below", {"-m", her + ":rx", "GAMES/SUB"}, false},
      {"access list on a kept file", {"-m", her + ":r", "GAMES/a"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempTree tree;
    tree.MakeDirectory("GAMES/SUB");
    std::string refused = c.thenUpdate ? "" : GiveAccessList(tree, c.setfacl);
    if (!refused.empty()) GTEST_SKIP() << "this file system takes no access control lists here: " << refused;
    tree.WriteFile("GAMES/a", "a");
    tree.WriteFile("GAMES/SUB/b", "b");
    ASSERT_EQ(RunTool("pkzip", kPack, tree / "GAMES", Umask022()).status, 0);
    if (c.thenUpdate) {
      refused = GiveAccessList(tree, c.setfacl);
      if (!refused.empty()) GTEST_SKIP() << "this file system takes no access control lists here: " << refused;
      ASSERT_EQ(RunTool("pkzip", kUpdate, tree / "GAMES", Umask022()).status, 0);
    }
    const auto original = ziptest::Snapshot(tree / "GAMES", {"GAMES.drs"});

    const std::string archive = tree / "GAMES/GAMES.drs";
    EXPECT_EQ(ModeOf(archive), "0600");
    EXPECT_EQ(testsupport::AccessListOf(archive).find(kHer), std::string::npos) << testsupport::AccessListOf(archive);

    std::filesystem::remove_all(tree / "GAMES/SUB");
    std::filesystem::remove(tree / "GAMES/a");
    auto restored = RunTool("pkunzip", {"-d", "GAMES.drs", "*.*"}, tree / "GAMES", Umask022());
    ASSERT_EQ(restored.status, 0) << restored.errors;
    EXPECT_EQ(ziptest::Differences(original, ziptest::Snapshot(tree / "GAMES", {"GAMES.drs"})), "");
    for (const char* path : {"GAMES/a", "GAMES/SUB", "GAMES/SUB/b"}) {
      const std::string list = testsupport::AccessListOf(tree / path);
      EXPECT_EQ(list.find(kHer), std::string::npos) << path << ":\n" << list;
    }
  }
}

}  // namespace
