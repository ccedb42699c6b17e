// Entering the subdirectory: which names are refused, and what an entered
// subdirectory carries into the command lines.
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "common/commands.h"
#include "common/subdirectory.h"
#include "host/dos_path.h"
#include "tests/support/temp_tree.h"

namespace {

// Runs each test in W of a fresh tree W/{GAMES,MY GAMES,-X,A/B}, and puts
// the test process back where it was.
class EnterSubdirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* dir : {"W/GAMES", "W/MY GAMES", "W/-X", "W/A/B", "OUTSIDE/SUB"}) tree_.MakeDirectory(dir);
    // Links are never subdirectories: shrinking one would work on a tree
    // elsewhere, and its ".." would lead out of W.
    std::filesystem::create_directory_symlink("../OUTSIDE", tree_ / "W/LINKED");
    std::filesystem::create_directory_symlink("../../OUTSIDE", tree_ / "W/A/LINKED");
    start_ = std::filesystem::current_path();
    std::filesystem::current_path(tree_ / "W");
  }
  void TearDown() override { std::filesystem::current_path(start_); }

  std::string W() const { return std::filesystem::canonical(tree_ / "W").string(); }

  testsupport::TempTree tree_;
  std::filesystem::path start_;
};

// Each refusal says why, for the user of a script who sees no window.
TEST_F(EnterSubdirectoryTest, RefusesBlankMissingUnquotableAndTheDirectoriesAbove) {
  const std::string w = host::ToDosPath(W());
  const std::string blank = "no name given";
  const std::string root = "a root or a drive, not a subdirectory";
  const std::string above = "the current directory or one above it";
  const std::string link = "a symbolic link, not a subdirectory";
  // More than one component: the archive would not be the subdirectory's own.
  const std::string path = "a path, not the name of one subdirectory of the current directory";
  const std::string unquotable = "a name no command line can hold (a '\"' or a control character)";
  const struct {
    std::string name;
    const std::string& why;
  } refused[] = {
      {"", blank},           {"   ", blank},         {"\t", blank},
      {".", above},          {"..", above},          {"\\", root},
      {"/", root},           {"C:\\", root},        {"c:/", root},
      {"D:GAMES", path},     {"C:", root},           {w, path},
      {w + "\\", path},
      {"GAMES\\..", path},   {"GAMES\\..\\..", path}, {"LINKED\\SUB", path},
      {"A\\LINKED", path},   {"A\\B", path},          {"A/B", path},
      {"..\\W\\GAMES", path}, {".\\A\\B", path},       {"A\\B\\", path},
      {w + "\\GAMES", path}, {"GA\"MES", unquotable}, {std::string("GAMES\x01", 6), unquotable},
      {"LINKED", link},      {"NOSUCH", "no such subdirectory"}, {"FILE.TXT", "not a directory"},
  };
  tree_.WriteFile("W/FILE.TXT", "a file");
  for (const auto& c : refused) {
    const common::EnteredOrWhyNot result = common::TryEnterSubdirectory(c.name);
    EXPECT_FALSE(result.entered.has_value()) << "[" << c.name << "]";
    EXPECT_EQ(result.whyNot, c.why) << "[" << c.name << "]";
    EXPECT_EQ(std::filesystem::current_path().string(), W()) << "[" << c.name << "]";
  }
}

TEST_F(EnterSubdirectoryTest, EntersAndLeaves) {
  const struct {
    const char* name;
    const char* hostPath;     // below W
    const char* archiveWord;  // as the command lines write it
    const char* parent;       // where leaving ends, below W
  } cases[] = {
      {"GAMES", "/GAMES", "GAMES.drs", ""},
      {"games", "/GAMES", "games.drs", ""},
      {"MY GAMES", "/MY GAMES", "\"MY GAMES.drs\"", ""},
      {"-X", "/-X", ".\\-X.drs", ""},
      // A trailing separator and a leading ".\" are dropped.
      {"GAMES\\", "/GAMES", "GAMES.drs", ""},
      {"GAMES/", "/GAMES", "GAMES.drs", ""},
      {".\\GAMES", "/GAMES", "GAMES.drs", ""},
      {"./GAMES/", "/GAMES", "GAMES.drs", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<common::Subdirectory> entered = common::EnterSubdirectory(c.name);
    ASSERT_TRUE(entered.has_value());
    EXPECT_EQ(std::filesystem::current_path().string(), W() + c.hostPath);
    EXPECT_EQ(entered->dosPath, host::ToDosPath(W() + c.hostPath));
    EXPECT_EQ(entered->archiveWord, c.archiveWord);
    EXPECT_EQ(common::NewArchiveCommand(*entered), std::string("PKZIP -A -p -r ") + c.archiveWord + " *.*");
    common::LeaveSubdirectory();
    EXPECT_EQ(std::filesystem::current_path().string(), W() + c.parent);
    std::filesystem::current_path(W());
  }
}

// A current directory that the DOS view can't name is refused before any
// name is looked at: its DOS path would lead elsewhere.
TEST_F(EnterSubdirectoryTest, RefusesACurrentDirectoryTheDosViewCantAddress) {
  for (const std::string odd : {"BACK\\SLASH", "QUO\"TE", "CTRL\x02", "BAD\xff"}) {
    SCOPED_TRACE(odd);
    const std::filesystem::path inside = std::filesystem::path(tree_.path()) / "W" / odd;
    std::filesystem::create_directories(inside / "GAMES");
    std::filesystem::current_path(inside);
    EXPECT_FALSE(common::EnterSubdirectory("GAMES").has_value());
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(inside));
    std::filesystem::current_path(W());
  }
}

}  // namespace
