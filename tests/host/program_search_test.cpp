// The one program search of the interpreter and the tool check: which PATH
// entries count, the order of directories and names, and what is never
// found.
#include "host/program_search.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "tests/host/current_directory_guard.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"

namespace {

using host::ProgramKind;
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

void WriteProgram(const TempTree& tree, const std::string& relative) {
  tree.WriteFile(relative, "");
  std::filesystem::permissions(tree / relative, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
}

// Relative entries would name directories below the current one, the user's
// tree: they are skipped, whatever form they take. DOS forms from the root
// are taken, case ignored.
TEST(ProgramSearch, PathKeepsOnlyEntriesFromTheRoot) {
  PathOverride path("/bin:/usr/bin;/opt/x::;/last:.:./:bin:..:./bin:C:bin:bin\\tools;\\USR\\LIB;C:\\usr\\lib:");
  EXPECT_EQ(host::PathDirectories(),
            (std::vector<std::string>{"/bin", "/usr/bin", "/opt/x", "/last", "/usr/lib", "/usr/lib"}));
  PathOverride empty("");
  EXPECT_EQ(host::PathDirectories(), std::vector<std::string>{});
}

// p1 and p2 are on PATH; "here" is the current directory, and also "bin"
// below it is on PATH as a relative entry.
TEST(ProgramSearch, OrderOfDirectoriesAndNames) {
  TempTree tree;
  WriteProgram(tree, "here/PKUNZIP.EXE");
  WriteProgram(tree, "here/PKZIP.EXE");
  tree.WriteFile("here/LIST.BAT", "");
  WriteProgram(tree, "here/bin/list");
  WriteProgram(tree, "here/Tools/Tool");
  tree.MakeDirectory("p1/LIST.COM");  // a directory never counts
  tree.WriteFile("p1/list", "");      // nor a file that can't be run
  WriteProgram(tree, "p1/pkunzip");
  WriteProgram(tree, "p2/list.com");
  WriteProgram(tree, "p2/pkzip");
  WriteProgram(tree, "p2/PKZIP.COM");
  tree.WriteFile("p2/Job.Bat", "");  // a batch file need only be read
  CurrentDirectoryGuard guard;
  ASSERT_EQ(chdir((tree / "here").c_str()), 0);
  PathOverride path("bin:" + tree / "p1" + ";.;" + tree / "p2");
  struct Case {
    const char* word;
    std::optional<std::string> found;
    ProgramKind kind = ProgramKind::kExecutable;
  } cases[] = {
      {"LIST", tree / "p2/list.com"},
      {"LIST.COM", tree / "p2/list.com"},
      {"PKZIP", tree / "p2/PKZIP.COM"},     // .COM before .EXE and the bare name
      {"PKZIP.EXE", tree / "p2/pkzip"},     // found under its host name, lower case
      {"pkzip.exe", tree / "p2/pkzip"},
      {"PKUNZIP", tree / "p1/pkunzip"},     // the one here is passed over
      {"JOB", tree / "p2/Job.Bat", ProgramKind::kBatchFile},
      {"job.bat", tree / "p2/Job.Bat", ProgramKind::kBatchFile},
      {"JOB.EXE", std::nullopt},
      {"TOOLS\\TOOL.EXE", "Tools/Tool"},    // a path is looked up as given
      {".\\PKZIP.EXE", "./PKZIP.EXE"},
      {"NOWHERE\\TOOL", std::nullopt},      // and never along PATH
      {"MISSING.EXE", std::nullopt},
      {"..", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    std::optional<host::FoundProgram> found = host::FindProgram(c.word);
    ASSERT_EQ(found.has_value(), c.found.has_value());
    if (!found) continue;
    EXPECT_EQ(found->hostPath, *c.found);
    EXPECT_EQ(found->kind, c.kind);
  }
}

// PATH comes before the running program's own directory, which is looked in
// last: the order the interpreter has always run programs in, and now the
// tool check's too.
TEST(ProgramSearch, OwnDirectoryAfterPath) {
  const std::string own = std::filesystem::canonical(testsupport::TestBinPath("host_tests")).parent_path();
  TempTree tree;
  WriteProgram(tree, "p1/host_tests");
  {
    PathOverride path(tree / "p1");
    EXPECT_EQ(host::FindProgram("HOST_TESTS")->hostPath, tree / "p1/host_tests");
  }
  PathOverride path(tree / "empty");
  EXPECT_EQ(host::FindProgram("HOST_TESTS")->hostPath, own + "/host_tests");
}

}  // namespace
