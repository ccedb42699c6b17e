// The installed tree: cmake --install into a temporary prefix puts trovex
// and trovexcl in bin/, the programs they start in lib/trovex (treewipe
// linked into bin/ too), the shell function, the compressed manual pages and
// the licence in place, and nothing else; the programs work from there on
// their own and never run a stale program of the same name in bin/;
// scripts/uninstall takes all of it away again. The Debian package holds the
// same files under /usr and passes lintian.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;
using testsupport::PathExists;
using testsupport::RunProgram;

// The paths an installation holds, relative to its prefix, sorted.
std::vector<std::string> InstalledFiles() {
  std::vector<std::string> files{"bin/trovex", "bin/trovexcl", "bin/treewipe", "share/trovex/trovex-cd.sh",
                                 "share/doc/trovex/copyright", "share/doc/trovex/changelog.gz"};
  for (const char* program : {"treewipe", "doscmd", "pkzip", "pkunzip", "list"}) {
    files.push_back(std::string("lib/trovex/") + program);
  }
  for (const char* program : {"trovex", "trovexcl", "treewipe", "doscmd", "pkzip", "pkunzip", "list"}) {
    files.push_back(std::string("share/man/man1/") + program + ".1.gz");
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Every file and link below a directory, relative to it, sorted.
std::vector<std::string> FilesBelow(const std::string& root) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_directory() || entry.is_symlink()) files.push_back(entry.path().lexically_relative(root).string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

void Install(const std::string& prefix) {
  const testsupport::RunResult install = RunProgram({TROVEX_CMAKE, "--install", TROVEX_BUILD_DIR, "--prefix", prefix});
  ASSERT_EQ(install.status, 0) << install.output << install.errors;
}

TEST(Installed, TheProgramsWorkFromThePrefixThroughTheirOwnDirectory) {
  testsupport::TempTree temp;
  const std::string prefix = temp / "prefix";
  Install(prefix);
  ASSERT_EQ(FilesBelow(prefix), InstalledFiles());
  EXPECT_EQ(fs::read_symlink(prefix + "/bin/treewipe"), "../lib/trovex/treewipe");

  // A program an older installation left in bin/ under a bundled program's
  // name never runs: each would leave its mark.
  for (const char* stale : {"doscmd", "pkzip", "pkunzip", "list"}) {
    temp.WriteFile(std::string("prefix/bin/") + stale, "#!/bin/sh\ntouch " + temp / "STALE-" + stale + "\n");
    ASSERT_EQ(chmod((prefix + "/bin/" + stale).c_str(), 0755), 0);
  }

  // A shrink and a restore with nothing of the build along PATH: the installed
  // trovexcl finds its interpreter and tools in lib/trovex.
  temp.WriteFile("W/GAMES/README.TXT", "read me\r\n");
  temp.WriteFile("W/GAMES/CHESS/SAVES/GAME1.SAV", "e2e4\r\n");
  temp.MakeDirectory("nothing");
  testsupport::RunOptions options;
  options.directory = temp / "W";
  options.setEnv["PATH"] = temp / "nothing";
  options.unsetEnv = {"COMSPEC"};
  const testsupport::RunResult shrink = RunProgram({prefix + "/bin/trovexcl", "-Z", "GAMES"}, options);
  ASSERT_EQ(shrink.status, 0) << shrink.output << shrink.errors;
  EXPECT_TRUE(PathExists(temp / "W/GAMES/GAMES.drs")) << shrink.output;
  EXPECT_FALSE(PathExists(temp / "W/GAMES/README.TXT")) << shrink.output;
  const testsupport::RunResult restore = RunProgram({prefix + "/bin/trovexcl", "-U", "GAMES"}, options);
  ASSERT_EQ(restore.status, 0) << restore.output << restore.errors;
  EXPECT_EQ(testsupport::ReadFile(temp / "W/GAMES/CHESS/SAVES/GAME1.SAV"), "e2e4\r\n");
  for (const char* stale : {"doscmd", "pkzip", "pkunzip", "list"}) {
    EXPECT_FALSE(PathExists(temp / (std::string("STALE-") + stale))) << stale;
  }
}

// Uninstalling takes exactly what the installation put in place: a file of
// the user's in the same directories stays, and so do the prefix's common
// directories.
TEST(Installed, UninstallRemovesWhatTheInstallationPutThere) {
  testsupport::TempTree temp;
  const std::string prefix = temp / "prefix";
  Install(prefix);
  temp.WriteFile("prefix/bin/mine", "mine");
  temp.WriteFile("prefix/share/man/man1/mine.1", "mine");
  const testsupport::RunResult uninstall =
      RunProgram({std::string(TROVEX_SOURCE_DIR) + "/scripts/uninstall", TROVEX_BUILD_DIR, prefix});
  ASSERT_EQ(uninstall.status, 0) << uninstall.output << uninstall.errors;
  EXPECT_EQ(FilesBelow(prefix), (std::vector<std::string>{"bin/mine", "share/man/man1/mine.1"}));
  EXPECT_FALSE(PathExists(prefix + "/lib/trovex"));
  EXPECT_FALSE(PathExists(prefix + "/share/trovex"));
  EXPECT_TRUE(PathExists(prefix + "/share/doc"));
}

TEST(DebianPackage, HoldsTheInstalledFilesUnderUsrAndPassesLintian) {
  if (access("/usr/bin/dpkg-deb", X_OK) != 0) GTEST_SKIP() << "dpkg-deb is not installed: no package to look into";
  testsupport::TempTree temp;
  const testsupport::RunResult pack = RunProgram(
      {TROVEX_CPACK, "-G", "DEB", "--config", std::string(TROVEX_BUILD_DIR) + "/CPackConfig.cmake", "-B", temp.path()});
  ASSERT_EQ(pack.status, 0) << pack.output << pack.errors;
  std::string package;
  for (const auto& entry : fs::directory_iterator(temp.path())) {
    if (entry.path().extension() == ".deb") package = entry.path().string();
  }
  ASSERT_NE(package, "") << pack.output;
  const testsupport::RunResult contents = RunProgram({"/usr/bin/dpkg-deb", "--contents", package});
  ASSERT_EQ(contents.status, 0) << contents.errors;
  for (const std::string& file : InstalledFiles()) {
    EXPECT_NE(contents.output.find(" ./usr/" + file), std::string::npos) << file << "\n" << contents.output;
  }
  const testsupport::RunResult depends = RunProgram({"/usr/bin/dpkg-deb", "--field", package, "Depends"});
  EXPECT_NE(depends.output.find("libdeflate"), std::string::npos) << depends.output;

  if (access("/usr/bin/lintian", X_OK) != 0) GTEST_SKIP() << "lintian is not installed: the package is not judged";
  const testsupport::RunResult lintian = RunProgram({"/usr/bin/lintian", "--fail-on", "error,warning", package});
  EXPECT_EQ(lintian.status, 0) << lintian.output << lintian.errors;
}

}  // namespace
