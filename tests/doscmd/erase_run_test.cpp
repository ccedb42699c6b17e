// Consecutive erase lines of a batch file (an erase script's body) are run
// side by side. Each case runs a batch file twice on the same fixture: once
// as written, once with ">NUL" after every erase line, which makes each an
// ordinary line run on its own. Output, messages, status and the files left
// must be the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/doscmd/doscmd_run.h"

namespace {

namespace fs = std::filesystem;
using doscmdtest::WriteBatch;
using testsupport::RunResult;
using testsupport::TempTree;

struct Fixture {
  std::vector<std::string> files;
  std::vector<std::string> readOnly;                        // files without write permission
  std::vector<std::string> directories;
  std::vector<std::pair<std::string, std::string>> links;  // name, target
};

void Lay(const TempTree& tree, const Fixture& fixture) {
  for (const std::string& name : fixture.directories) tree.MakeDirectory(name);
  for (const std::string& name : fixture.files) tree.WriteFile(name, name);
  for (const std::string& name : fixture.readOnly) {
    tree.WriteFile(name, name);
    fs::permissions(tree / name, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }
  for (const auto& [name, target] : fixture.links) fs::create_symlink(target, tree / name);
}

// Every path below the tree, sorted, directories marked with "/".
std::vector<std::string> Contents(const TempTree& tree) {
  std::vector<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(tree.path())) {
    std::string path = entry.path().lexically_relative(tree.path()).string();
    paths.push_back(entry.is_directory() && !entry.is_symlink() ? path + "/" : path);
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

struct Outcome {
  RunResult result;
  std::vector<std::string> left;
};

Outcome RunJob(const Fixture& fixture, const std::vector<std::string>& erases, const std::string& suffix,
               const testsupport::RunOptions& options = {}) {
  TempTree tree;
  Lay(tree, fixture);
  std::vector<std::string> lines = {"@echo off", "echo start"};
  for (const std::string& erase : erases) lines.push_back(erase + suffix);
  lines.push_back("echo end");
  WriteBatch(tree, "JOB.BAT", lines);
  Outcome outcome{doscmdtest::RunInTree("job", tree, options), {}};
  fs::remove(tree / "JOB.BAT");
  outcome.left = Contents(tree);
  return outcome;
}

void ExpectSameAsOneByOne(const Fixture& fixture, const std::vector<std::string>& erases,
                          const testsupport::RunOptions& options = {}) {
  const Outcome together = RunJob(fixture, erases, "", options);
  const Outcome alone = RunJob(fixture, erases, " >NUL", options);
  EXPECT_EQ(together.result.output, alone.result.output);
  EXPECT_EQ(together.result.errors, alone.result.errors);
  EXPECT_EQ(together.result.status, alone.result.status);
  EXPECT_EQ(together.left, alone.left);
}

// A fixture of directories d0, d1 ... each holding files f0, f1 ..., and
// one erase line for each file, in that order.
struct Grid {
  Fixture fixture;
  std::vector<std::string> erases;
};

Grid MakeGrid(int directories, int filesEach) {
  Grid grid;
  for (int d = 0; d < directories; ++d) {
    const std::string directory = "d" + std::to_string(d);
    grid.fixture.directories.push_back(directory);
    for (int f = 0; f < filesEach; ++f) {
      grid.fixture.files.push_back(directory + "/f" + std::to_string(f));
      grid.erases.push_back("Erase " + directory + "\\f" + std::to_string(f));
    }
  }
  return grid;
}

void InsertAfter(std::vector<std::string>& lines, const std::string& after, const std::string& line) {
  lines.insert(std::find(lines.begin(), lines.end(), after) + 1, line);
}

// Many files in several directories, with a missing file, a read-only file
// and a directory among them: all failures reported in line order.
TEST(EraseRun, FailuresInTheMiddleAsOneByOne) {
  Grid grid = MakeGrid(6, 150);
  std::erase(grid.fixture.files, "d2/f70");
  grid.fixture.readOnly.push_back("d2/f70");
  InsertAfter(grid.erases, "Erase d1\\f20", "Erase d1\\gone");
  InsertAfter(grid.erases, "Erase d4\\f3", "Erase d0");
  ExpectSameAsOneByOne(grid.fixture, grid.erases);

  const Outcome together = RunJob(grid.fixture, grid.erases, "");
  EXPECT_EQ(together.result.output, "start\r\nend\r\n");
  EXPECT_EQ(doscmdtest::Lines(together.result.errors),
            (std::vector<std::string>{"File not found - d1\\gone", "Access denied - d2\\f70", "Access denied - d0"}));
  EXPECT_EQ(together.left, (std::vector<std::string>{"d0/", "d1/", "d2/", "d2/f70", "d3/", "d4/", "d5/"}));
}

// A run that left a file ends non-zero, wherever the failure stood.
TEST(EraseRun, StatusSaysWhetherEveryLineDidItsWork) {
  const Fixture fixture{{"a", "b", "c"}, {"ro"}, {}, {}};
  const struct {
    std::vector<std::string> erases;
    int status;
  } cases[] = {
      {{"Erase a", "Erase gone", "Erase b"}, 1},
      {{"Erase a", "Erase b", "Erase gone"}, 1},
      {{"Erase ro", "Erase a", "Erase b"}, 1},
      {{"Erase a", "Erase b", "Erase c"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.erases.front() + " .. " + c.erases.back());
    ExpectSameAsOneByOne(fixture, c.erases);
    EXPECT_EQ(RunJob(fixture, c.erases, "").result.status, c.status);
  }
}

// Where no thread can be made (each would need a stack of a gigabyte, more
// than the address space allowed), the run does the same work on the one
// thread it has.
TEST(EraseRun, WithoutFurtherThreadsTheSameWork) {
  if (DOSCMD_TESTS_SANITIZED) GTEST_SKIP() << "the sanitizers' shadow memory needs more address space";
  Grid grid = MakeGrid(4, 50);
  InsertAfter(grid.erases, "Erase d1\\f20", "Erase d1\\gone");
  const Outcome usual = RunJob(grid.fixture, grid.erases, "");
  testsupport::RunOptions limited;
  limited.shellPrefix = "ulimit -s 1000000 && ulimit -v 400000 &&";
  const Outcome confined = RunJob(grid.fixture, grid.erases, "", limited);
  EXPECT_EQ(confined.result.output, usual.result.output);
  EXPECT_EQ(confined.result.errors, usual.result.errors);
  EXPECT_EQ(confined.result.status, usual.result.status);
  EXPECT_EQ(confined.left, usual.left);
  EXPECT_EQ(usual.left, (std::vector<std::string>{"d0/", "d1/", "d2/", "d3/"}));
}

// Names whose erasing changes what other names find: case variants of one
// name (the lookup ignores case), a file named through a link (never
// erased that way) and directly, a link that hides a directory of the same
// name in other case until it is erased, a file named as a directory, a
// file that hides a directory the same way. Each case runs twice. Once in eight copies of
// the layout, line by line in turn, each line after ten erases in its
// copy's own directory: the lines of one copy are near each other and yet
// in different stretches of the run, where they would fall to different
// threads if they were allowed to run together. Once after a hundred erases
// in one directory, which keep one thread busy before the case's first line
// while the lines after it could start on others.
TEST(EraseRun, NamesThatFindEachOthersFiles) {
  constexpr int kCopies = 8;
  Fixture fixture;
  for (int k = 0; k < kCopies; ++k) {
    const std::string copy = "k" + std::to_string(k) + "/";
    for (const char* directory : {"", "real", "real/sub", "sub", "lead", "lnk"}) fixture.directories.push_back(copy + directory);
    for (int f = 0; f < 60; ++f) fixture.files.push_back(copy + "lead/f" + std::to_string(f));
    for (const char* file : {"Foo", "foo", "real/x", "real/y", "real/sub/z", "plain", "Sub", "sub/z", "lnk/y"}) {
      fixture.files.push_back(copy + file);
    }
    fixture.links.push_back({copy + "Lnk", "real"});
    fixture.links.push_back({copy + "deep", "real/sub"});
  }
  std::vector<std::string> longStretch;
  fixture.directories.push_back("long");
  for (int f = 0; f < 100; ++f) {
    fixture.files.push_back("long/f" + std::to_string(f));
    longStretch.push_back("Erase long\\f" + std::to_string(f));
  }
  const std::vector<std::vector<std::string>> cases = {
      {"FOO", "FOO", "FOO"},
      {"Lnk\\x", "real\\x", "REAL\\X"},
      {"Lnk", "LNK\\y", "lnk\\y"},
      {"DEEP\\z", "deep", "real\\sub\\z"},
      {"plain\\x", "plain", "plain\\x"},
      {"SUB\\z", "Sub", "SUB\\z"},
  };
  for (const auto& names : cases) {
    SCOPED_TRACE(names.front());
    std::vector<std::string> erases;
    for (std::size_t i = 0; i < names.size(); ++i) {
      for (int k = 0; k < kCopies; ++k) {
        const std::string copy = "Erase k" + std::to_string(k) + "\\";
        for (std::size_t f = 10 * i; f < 10 * i + 10; ++f) erases.push_back(copy + "lead\\f" + std::to_string(f));
        erases.push_back(copy + names[i]);
      }
    }
    ExpectSameAsOneByOne(fixture, erases);
    erases = longStretch;
    for (const std::string& name : names) erases.push_back("Erase k0\\" + name);
    ExpectSameAsOneByOne(fixture, erases);
  }
}

// More lines than are gathered at once, with a failure on either side of
// the places where the run is cut.
TEST(EraseRun, LongRunAsOneByOne) {
  Grid grid = MakeGrid(50, 100);
  for (std::size_t at : {4095u, 4097u, 4999u}) {
    grid.erases.insert(grid.erases.begin() + at, "Erase missing" + std::to_string(at));
  }
  ExpectSameAsOneByOne(grid.fixture, grid.erases);
}

}  // namespace
