// trovexcl -Z and -U on a tree whose archive another tool made, one that
// keeps no Unix modes among them: the shrink erases the tree, and the
// restore brings every file back with its permission bits and under one
// name, whatever case the archive spells it in.
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/cmdline/trovexcl_run.h"

namespace cmdlinetest {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;

constexpr std::int64_t kPackedTime = 1622548800;  // an even second

struct Producer {
  const char* name;
  const char* tool;   // skipped with the reason when absent
  std::string write;  // runs in GAMES, writes ../t.zip
};

const std::string kPython = "python3 " TROVEX_ZIP_TEST_DIR "/zipfile_tool.py ";

const Producer kProducers[] = {
    {"Jar", "jar", "jar cfM ../t.zip ."},
    {"JavaUtilZip", "java", "java " TROVEX_ZIP_TEST_DIR "/ZipTool.java write ../t.zip"},
    {"GoArchiveZip", "go", "go run " TROVEX_ZIP_TEST_DIR "/ziptool.go write ../t.zip"},
    {"MadeOnWindows", "python3", kPython + "windows ../t.zip"},
    {"Bsdtar", "bsdtar", "bsdtar --format zip -cf ../t.zip ."},
};

void PrintTo(const Producer& p, std::ostream* out) { *out << p.name; }

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

void SetTime(const std::string& path) {
  timespec times[2] = {{0, UTIME_OMIT}, {kPackedTime, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

class ForeignArchive : public ::testing::TestWithParam<Producer> {};

// The archive holds README.TXT; the file on disk is readme.txt by then.
TEST_P(ForeignArchive, ShrinkAndRestoreKeepModesAndOneName) {
  const Producer& p = GetParam();
  if (testsupport::RunProgram({"/bin/sh", "-c", std::string("command -v ") + p.tool}).status != 0) {
    GTEST_SKIP() << p.tool << " is not installed (scripts/install-deps installs it)";
  }
  TrovexclTree w;
  w.WriteFile("GAMES/run.sh", "#!/bin/sh\necho run\n");
  w.WriteFile("GAMES/secret.txt", "secret\n");
  w.WriteFile("GAMES/README.TXT", "read me\n");
  w.WriteFile("GAMES/SUB/data.bin", std::string(3000, 'd'));
  ASSERT_EQ(chmod(w.W("GAMES/run.sh").c_str(), 0755), 0);
  ASSERT_EQ(chmod(w.W("GAMES/secret.txt").c_str(), 0600), 0);
  for (const char* name : {"run.sh", "secret.txt", "README.TXT", "SUB/data.bin", "SUB", ""}) {
    SetTime(w.W(std::string("GAMES/") + name));
  }
  testsupport::RunOptions options;
  options.directory = w.W("GAMES");
  options.setEnv["GOCACHE"] = w.W("go-cache");
  options.setEnv["GOPATH"] = w.W("go-path");
  auto written = testsupport::RunProgram({"/bin/sh", "-c", p.write}, options);
  ASSERT_EQ(written.status, 0) << p.write << "\n" << written.errors;
  fs::remove_all(w.W("go-cache"));
  fs::remove_all(w.W("go-path"));
  fs::rename(w.W("t.zip"), w.W("GAMES/GAMES.DRS"));
  fs::rename(w.W("GAMES/README.TXT"), w.W("GAMES/readme.txt"));

  Outcome shrink = w.Run({"-Z", "GAMES"});
  ASSERT_EQ(shrink.status, 0) << shrink.output << shrink.errors;
  EXPECT_EQ(ListTree(w.W()), (std::vector<std::string>{"GAMES/", "GAMES/GAMES.DRS", "GAMES/SUB/"}))
      << shrink.output;

  Outcome restore = w.Run({"-U", "GAMES"});
  ASSERT_EQ(restore.status, 0) << restore.output << restore.errors;
  EXPECT_EQ(ListTree(w.W()), (std::vector<std::string>{"GAMES/", "GAMES/GAMES.DRS", "GAMES/README.TXT", "GAMES/SUB/",
                                                       "GAMES/SUB/data.bin", "GAMES/run.sh", "GAMES/secret.txt"}));
  EXPECT_EQ(ReadFile(w.W("GAMES/README.TXT")), "read me\n");
  EXPECT_EQ(ReadFile(w.W("GAMES/SUB/data.bin")), std::string(3000, 'd'));
  EXPECT_EQ(ModeOf(w.W("GAMES/run.sh")), 0755u);
  EXPECT_EQ(ModeOf(w.W("GAMES/secret.txt")), 0600u);
}

INSTANTIATE_TEST_SUITE_P(Producers, ForeignArchive, ::testing::ValuesIn(kProducers),
                         [](const ::testing::TestParamInfo<Producer>& info) { return info.param.name; });

}  // namespace
}  // namespace cmdlinetest
