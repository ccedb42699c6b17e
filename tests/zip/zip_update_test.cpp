// pkzip -U: new and changed files are added, everything else is kept
// (copied without recompression), files gone from the tree stay archived.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "tests/support/temp_tree.h"
#include "tests/zip/zip_test_tree.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempTree;
using ziptest::RunTool;

const std::vector<std::string> kUpdate = {"-U", "-R", "-p", "GAMES.drs", "*.*"};

std::vector<std::string> AddedNames(const std::string& output) {
  std::vector<std::string> names;
  std::size_t at = 0;
  while ((at = output.find("adding: ", at)) != std::string::npos) {
    at += 8;
    std::size_t end = output.find_first_of(" \n", at);
    names.push_back(output.substr(at, end - at));
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ZipUpdate, AddsOnlyNewAndChangedFilesAndKeepsTheRest) {
  TempTree tree;
  for (std::string name : {"keep.txt", "newer.txt", "older.txt", "gone.txt", "sub/keep2.txt"}) {
    tree.WriteFile("GAMES/" + name, "first " + name + std::string(3000, 'k'));
    ziptest::SetMtime(tree / ("GAMES/" + name), 1500000000);
  }
  ASSERT_EQ(RunTool("pkzip", {"-A", "-p", "-r", "GAMES.drs", "*.*"}, tree / "GAMES").status, 0);
  std::string firstArchive = ReadFile(tree / "GAMES/GAMES.drs");

  tree.WriteFile("GAMES/newer.txt", "second, newer");
  ziptest::SetMtime(tree / "GAMES/newer.txt", 1500000100);
  tree.WriteFile("GAMES/older.txt", "second, but dated earlier");  // an older version put back
  ziptest::SetMtime(tree / "GAMES/older.txt", 1400000000);
  tree.WriteFile("GAMES/sub/new.txt", "brand new");
  fs::remove(tree / "GAMES/gone.txt");

  auto updated = RunTool("pkzip", kUpdate, tree / "GAMES");
  ASSERT_EQ(updated.status, 0) << updated.errors;
  EXPECT_EQ(AddedNames(updated.output), (std::vector<std::string>{"newer.txt", "older.txt", "sub/new.txt"}))
      << updated.output;

  tree.MakeDirectory("OUT");
  fs::copy_file(tree / "GAMES/GAMES.drs", tree / "OUT/GAMES.drs");
  auto unpacked = RunTool("pkunzip", {"-d", "GAMES.drs", "*.*"}, tree / "OUT");
  ASSERT_EQ(unpacked.status, 0) << unpacked.errors;
  EXPECT_EQ(ReadFile(tree / "OUT/newer.txt"), "second, newer");
  EXPECT_EQ(ReadFile(tree / "OUT/older.txt"), "second, but dated earlier");
  EXPECT_EQ(ReadFile(tree / "OUT/sub/new.txt"), "brand new");
  EXPECT_EQ(ReadFile(tree / "OUT/gone.txt"), "first gone.txt" + std::string(3000, 'k')) << "kept after deletion";
  EXPECT_EQ(ReadFile(tree / "OUT/keep.txt"), "first keep.txt" + std::string(3000, 'k'));

  // Nothing changed since: nothing added, the archive stays readable.
  auto again = RunTool("pkzip", kUpdate, tree / "GAMES");
  ASSERT_EQ(again.status, 0) << again.errors;
  EXPECT_EQ(AddedNames(again.output), std::vector<std::string>{}) << again.output;
  EXPECT_EQ(RunTool("/usr/bin/unzip", {"-tq", tree / "GAMES/GAMES.drs"}, tree.path()).status, 0);
}

// -A on an existing archive replaces the entries of the files named and
// keeps the others.
TEST(ZipUpdate, AddReplacesNamedEntries) {
  TempTree tree;
  tree.WriteFile("T/a.txt", "old a");
  tree.WriteFile("T/b.txt", "old b");
  ASSERT_EQ(RunTool("pkzip", {"-a", "T.drs", "*.*"}, tree / "T").status, 0);
  tree.WriteFile("T/a.txt", "new a");
  fs::remove(tree / "T/b.txt");
  ASSERT_EQ(RunTool("pkzip", {"-a", "T.drs", "A.TXT"}, tree / "T").status, 0);
  tree.MakeDirectory("OUT");
  ASSERT_EQ(RunTool("pkunzip", {"../T/T.drs"}, tree / "OUT").status, 0);
  EXPECT_EQ(ReadFile(tree / "OUT/a.txt"), "new a");
  EXPECT_EQ(ReadFile(tree / "OUT/b.txt"), "old b");
}

// A name whose kind changed between packing and updating (a directory now a
// link or a file, or the reverse): the old entries at or below that name go,
// so the archive restores into an empty directory exactly as the tree is now.
TEST(ZipUpdate, NameThatChangedKindRestoresAsTheTreeIsNow) {
  using Step = std::function<void(const TempTree&)>;
  const Step directory = [](const TempTree& tree) {
    tree.WriteFile("GAMES/DATA/LEVELS/L1.MAP", "level one");
    tree.WriteFile("GAMES/DATA/README", "data");
  };
  const Step link = [](const TempTree& tree) { fs::create_symlink("OTHER", tree / "GAMES/DATA"); };
  const Step file = [](const TempTree& tree) { tree.WriteFile("GAMES/DATA", "now a plain file"); };
  struct Case {
    const char* label;
    Step before;
    Step after;
  };
  const Case cases[] = {
      {"directory became a link", directory, link},
      {"directory became a file", directory, file},
      {"link became a directory", link, directory},
      {"file became a directory", file, directory},
  };
  // Kinds, contents and link targets; directory times change with their content.
  auto shape = [](std::map<std::string, ziptest::NodeInfo> nodes) {
    for (auto& [path, node] : nodes) {
      if (node.type == 'd') node.mtime = 0;
    }
    return nodes;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempTree tree;
    tree.WriteFile("GAMES/OTHER/O.TXT", "other");
    c.before(tree);
    ASSERT_EQ(RunTool("pkzip", {"-A", "-p", "-r", "GAMES.drs", "*.*"}, tree / "GAMES").status, 0);
    fs::remove_all(tree / "GAMES/DATA");
    c.after(tree);
    auto updated = RunTool("pkzip", kUpdate, tree / "GAMES");
    ASSERT_EQ(updated.status, 0) << updated.errors;

    tree.MakeDirectory("OUT");
    auto unpacked = RunTool("pkunzip", {"-d", "../GAMES/GAMES.drs"}, tree / "OUT");
    EXPECT_EQ(unpacked.status, 0) << unpacked.errors;
    EXPECT_EQ(ziptest::Differences(shape(ziptest::Snapshot(tree / "GAMES", {"GAMES.drs"})),
                                   shape(ziptest::Snapshot(tree / "OUT"))),
              "");
  }
}

}  // namespace
