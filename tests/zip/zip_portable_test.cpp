// pkzip and pkunzip on every host (under Wine too): a tree packed, listed,
// tested, extracted and updated with nothing lost; the exit statuses; and
// entries whose names lead outside the target refused. Only what every
// host has is used: the trees are laid out and read back with the C++
// library, the archives made by the programs or laid out byte by byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"
#include "tests/zip/zip_fixture.h"
#include "tests/zip/zip_run.h"

namespace {

namespace fs = std::filesystem;

using testsupport::PathExists;
using testsupport::ReadFile;
using testsupport::RunResult;
using testsupport::TempTree;

fs::path PathOf(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }

// Every file below root by its relative path ('/' between components) with
// its content; directories as the path with a '/' and no content.
std::map<std::string, std::string> Contents(const std::string& root, const std::vector<std::string>& except = {}) {
  std::map<std::string, std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(PathOf(root))) {
    const std::u8string relative = entry.path().lexically_relative(PathOf(root)).generic_u8string();
    std::string name(relative.begin(), relative.end());
    if (std::find(except.begin(), except.end(), name) != except.end()) continue;
    if (entry.is_directory()) {
      found[name + "/"] = "";
    } else {
      found[name] = ReadFile(root + "/" + name);
    }
  }
  return found;
}

// A tree of the kinds an archive holds: small text, a file large enough to
// be deflated in chunks (some of it random, kept as it is), an empty file,
// nested and empty directories, a name beyond ASCII.
void LayOutTree(const TempTree& tree) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i) + " of a text that repeats\n";
  std::string large;
  std::uint32_t noise = 12345;
  for (int i = 0; i < 5 * 1024 * 1024; ++i) {
    noise = noise * 1103515245 + 12345;
    large += i < 3 * 1024 * 1024 ? static_cast<char>(noise >> 24) : static_cast<char>('a' + i % 7);
  }
  tree.WriteFile("GAMES/readme.txt", text);
  tree.WriteFile("GAMES/data/large.bin", large);
  tree.WriteFile("GAMES/data/empty.dat", "");
  tree.WriteFile("GAMES/data/deep/er/leaf.txt", "leaf\n");
  tree.WriteFile("GAMES/Caf\xc3\xa9.txt", "caf\xc3\xa9\n");
  tree.MakeDirectory("GAMES/saves");
}

TEST(ZipEveryHost, PackListTestExtractAndUpdateLoseNothing) {
  TempTree tree;
  LayOutTree(tree);
  const std::string games = tree / "GAMES";
  const std::map<std::string, std::string> original = Contents(games);

  RunResult packed = ziptest::RunTool("pkzip", {"-A", "-p", "-r", "GAMES.drs", "*.*"}, games);
  ASSERT_EQ(packed.status, 0) << packed.errors;
  RunResult listed = ziptest::RunTool("pkunzip", {"-v", "GAMES.drs"}, games);
  EXPECT_EQ(listed.status, 0) << listed.errors;
  EXPECT_NE(listed.output.find("data/large.bin"), std::string::npos) << listed.output;
  RunResult tested = ziptest::RunTool("pkunzip", {"-t", "GAMES.drs"}, games);
  EXPECT_EQ(tested.status, 0) << tested.errors;

  RunResult extracted = ziptest::RunTool("pkunzip", {"-d", games + "/GAMES.drs", "out/"}, tree.path());
  ASSERT_EQ(extracted.status, 0) << extracted.errors;
  EXPECT_EQ(Contents(tree / "out"), Contents(games, {"GAMES.drs"}));

  // A changed file, a new one: the update brings them in and keeps the rest.
  tree.WriteFile("GAMES/readme.txt", "changed\n");
  const fs::path readme = PathOf(games + "/readme.txt");
  fs::last_write_time(readme, fs::last_write_time(readme) + std::chrono::hours(1));
  tree.WriteFile("GAMES/data/new.txt", "new\n");
  RunResult updated = ziptest::RunTool("pkzip", {"-U", "-R", "-p", "GAMES.drs", "*.*"}, games);
  ASSERT_EQ(updated.status, 0) << updated.errors;
  RunResult again = ziptest::RunTool("pkunzip", {"-d", games + "/GAMES.drs", "again/"}, tree.path());
  ASSERT_EQ(again.status, 0) << again.errors;
  std::map<std::string, std::string> expected = original;
  expected["readme.txt"] = "changed\n";
  expected["data/new.txt"] = "new\n";
  EXPECT_EQ(Contents(tree / "again"), expected);

  // Extracting over the tree itself finds every file identical.
  RunResult over = ziptest::RunTool("pkunzip", {"-d", "GAMES.drs"}, games);
  EXPECT_EQ(over.status, 0) << over.errors;
  EXPECT_NE(over.output.find("identical and skipped"), std::string::npos) << over.output;
}

TEST(ZipEveryHost, StatusesTellWhatWentWrong) {
  TempTree tree;
  tree.WriteFile("NOTZIP.ZIP", "this is no archive at all, only some text\n");
  tree.WriteFile("FILE.TXT", "a file\n");
  struct Case {
    const char* program;
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {"pkunzip", {"MISSING.ZIP"}, 3},
      {"pkunzip", {"NOTZIP.ZIP"}, 3},
      {"pkunzip", {"-k", "NOTZIP.ZIP"}, 2},
      {"pkzip", {}, 2},
      {"pkzip", {"-v", "-a", "A.ZIP"}, 2},
      {"pkzip", {"-a", "NOTZIP.ZIP", "FILE.TXT"}, 3},
      {"pkzip", {"-a", "NEW.ZIP", "FILE.TXT"}, 0},
      {"pkunzip", {"-t", "NEW.ZIP"}, 0},
  };
  for (const Case& c : cases) {
    RunResult run = ziptest::RunTool(c.program, c.args, tree.path());
    EXPECT_EQ(run.status, c.status) << c.program << " " << (c.args.empty() ? "" : c.args.back()) << "\n"
                                    << run.errors;
  }
  EXPECT_EQ(ReadFile(tree / "NOTZIP.ZIP"), "this is no archive at all, only some text\n");
}

TEST(ZipEveryHost, NamesLeadingOutsideTheTargetAreRefused) {
  TempTree tree;
  const std::vector<ziptest::FixtureEntry> entries = {
      {"../up.txt", "up"},          {"/root.txt", "root"},          {"a/../../twice.txt", "twice"},
      {"C:/drive.txt", "drive"},    {"..\\back.txt", "back"},       {"inside/ok.txt", "fine"},
  };
  tree.WriteFile("target/HOSTILE.ZIP", ziptest::MakeZip(entries));
  RunResult run = ziptest::RunTool("pkunzip", {"-d", "HOSTILE.ZIP"}, tree / "target");
  EXPECT_EQ(run.status, 1) << run.errors;
  EXPECT_EQ(ReadFile(tree / "target/inside/ok.txt"), "fine");
  const std::map<std::string, std::string> left = Contents(tree.path());
  std::vector<std::string> names;
  for (const auto& [name, content] : left) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"target/", "target/HOSTILE.ZIP", "target/inside/", "target/inside/ok.txt"}));
}

}  // namespace
