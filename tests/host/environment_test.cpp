// PATH, the program's own directory, the search for outside programs and the
// run-time error report.
#include "host/environment.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "host/runtime_error.h"
#include "tests/host/current_directory_guard.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"

namespace {

using testsupport::TempTree;

// PATH as a test sets it, put back afterwards.
class PathOverride {
 public:
  explicit PathOverride(const std::string& value) {
    if (const char* old = getenv("PATH")) saved_ = old;
    setenv("PATH", value.c_str(), 1);
  }
  ~PathOverride() { setenv("PATH", saved_.c_str(), 1); }

 private:
  std::string saved_;
};

TEST(Environment, PathTakesBothSeparators) {
  PathOverride path("/bin:/usr/bin;/opt/x::;/last");
  EXPECT_EQ(host::PathDirectories(), (std::vector<std::string>{"/bin", "/usr/bin", "/opt/x", "/last"}));
  EXPECT_EQ(host::GetEnvironment("PATH"), "/bin:/usr/bin;/opt/x::;/last");
  EXPECT_EQ(host::GetEnvironment("TROVEX_SURELY_UNSET_VARIABLE"), std::nullopt);
}

TEST(Environment, ProgramDirectoryHoldsTheRunningProgram) {
  EXPECT_EQ(std::filesystem::path(host::ProgramDirectory()),
            std::filesystem::canonical(std::filesystem::path(testsupport::TestBinPath("host_tests")).parent_path()));
}

// Only runnable files count, and never one in the current directory: the
// interpreter would not run it from there.
TEST(Environment, FindOnPathLooksAlongPathNeverHere) {
  TempTree tree;
  auto writeProgram = [&](const std::string& relative) {
    tree.WriteFile(relative, "");
    std::filesystem::permissions(tree / relative, std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
  };
  writeProgram("here/PKUNZIP.EXE");
  writeProgram("here/PKZIP.EXE");
  writeProgram("here/Tools/Tool");
  tree.MakeDirectory("p1/LIST.COM");  // a directory never counts
  tree.WriteFile("p1/list", "");      // nor a file that can't be run
  writeProgram("p1/pkunzip");
  writeProgram("p2/list.com");
  writeProgram("p2/pkzip");
  CurrentDirectoryGuard guard;
  ASSERT_EQ(chdir((tree / "here").c_str()), 0);
  PathOverride path(tree / "p1" + ";" + tree / "p2");
  struct Case {
    const char* name;
    std::optional<std::string> found;
  } cases[] = {
      {"LIST.COM", tree / "p2/list.com"},
      {"PKZIP.EXE", tree / "p2/pkzip"},     // found under its host name, lower case
      {"pkzip.exe", tree / "p2/pkzip"},
      {"PKUNZIP.EXE", tree / "p1/pkunzip"},  // the one here is passed over
      {"TOOLS\\TOOL.EXE", "Tools/Tool"},    // a path is looked up as given
      {"NOWHERE\\TOOL", std::nullopt},      // and never along PATH
      {"MISSING.EXE", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(host::FindOnPath(c.name), c.found) << c.name;
  // Only in the current directory: not found.
  PathOverride emptyPath(tree / "p1");
  EXPECT_EQ(host::FindOnPath("PKZIP.EXE"), std::nullopt);
}

TEST(RuntimeError, ReportsTheErrorAndExitsWithIt) {
  EXPECT_EXIT(host::ExitWithRuntimeError(2), ::testing::ExitedWithCode(2), "^Runtime error 2: No such file or directory\n$");
  EXPECT_EXIT(host::ExitWithRuntimeError(0), ::testing::ExitedWithCode(1), "^Runtime error 0: ");
}

}  // namespace
