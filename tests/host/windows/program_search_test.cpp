// The program search on Windows: ";" between PATH entries, only those from
// a root, the DOS order of extensions in each directory, names compared as
// the file system compares them, and never the current directory.
#include "host/program_search.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "host/dos_path.h"
#include "host/environment.h"
#include "tests/host/windows/windows_fixture.h"
#include "tests/support/temp_tree.h"
#include "host/wide_text.h"

namespace {

using testsupport::TempTree;

// Sets PATH for one test and puts the old one back.
class PathSet {
 public:
  explicit PathSet(const std::string& path) : saved_(host::GetEnvironment("PATH").value_or("")) {
    SetEnvironmentVariableW(L"PATH", host::WideText(path).c_str());
  }
  ~PathSet() { SetEnvironmentVariableW(L"PATH", host::WideText(saved_).c_str()); }

 private:
  std::string saved_;
};

TEST(WindowsProgramSearch, OnlyPathEntriesFromARootAreSearched) {
  PathSet path("C:\\tools;relative;.;C:here;\"D:\\quoted;dir\";\\rooted;;C:\\a\\..\\b");
  const std::string drive(1, host::CurrentDrive());
  EXPECT_EQ(host::PathDirectories(),
            (std::vector<std::string>{"C:\\tools", "D:\\quoted;dir", drive + ":\\rooted", "C:\\b"}));
}

TEST(WindowsProgramSearch, ExtensionsInDosOrderFirstDirectoryFirst) {
  hostwindows::CurrentDirectoryKept kept;
  TempTree tree;
  for (const char* name : {"FIRST/TOOL.BAT", "FIRST/tool.exe", "SECOND/TOOL.COM", "SECOND/ONLY.BAT", "SECOND/PLAIN",
                           "HERE/HERE.EXE"}) {
    tree.WriteFile(name, "x");
  }
  PathSet path(host::ToDosPath(tree / "FIRST") + ";" + host::ToDosPath(tree / "SECOND"));
  ASSERT_EQ(host::ChangeDirectory(tree / "HERE"), 0);
  const struct {
    const char* word;
    const char* found;  // below the tree ("." first: as the word gave it); empty: not found
    host::ProgramKind kind;
  } cases[] = {
      {"tool", "FIRST\\tool.exe", host::ProgramKind::kExecutable},
      {"TOOL.BAT", "FIRST\\TOOL.BAT", host::ProgramKind::kBatchFile},
      {"TOOL.COM", "SECOND\\TOOL.COM", host::ProgramKind::kExecutable},
      {"only", "SECOND\\ONLY.BAT", host::ProgramKind::kBatchFile},
      // A file without a program's extension is no program here.
      {"PLAIN", "", host::ProgramKind::kExecutable},
      // Never the current directory, unless the word names it.
      {"HERE", "", host::ProgramKind::kExecutable},
      {".\\HERE", ".\\HERE.EXE", host::ProgramKind::kExecutable},
  };
  for (const auto& c : cases) {
    std::optional<host::FoundProgram> found = host::FindProgram(c.word);
    if (std::string(c.found).empty()) {
      EXPECT_FALSE(found) << c.word << " found " << found->hostPath;
      continue;
    }
    ASSERT_TRUE(found) << c.word;
    const std::string expected = c.found[0] == '.' ? c.found : host::ToDosPath(tree.path()) + "\\" + c.found;
    EXPECT_EQ(host::ToDosPath(found->hostPath), expected) << c.word;
    EXPECT_EQ(found->kind, c.kind) << c.word;
  }
}

}  // namespace
