// The installed tree: cmake --install into a temporary prefix puts the seven
// programs, the shell function and the manual pages in place, and the
// programs work from there on their own (each finds the others beside it).
// The Debian package holds the same files under /usr.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;
using testsupport::PathExists;
using testsupport::RunProgram;

constexpr const char* kPrograms[] = {"trovex", "trovexcl", "treewipe", "doscmd", "pkzip", "pkunzip", "list"};

// The paths an installation holds, relative to its prefix.
std::vector<std::string> InstalledFiles() {
  std::vector<std::string> files{"share/trovex/trovex-cd.sh"};
  for (const char* program : kPrograms) {
    files.push_back(std::string("bin/") + program);
    files.push_back(std::string("share/man/man1/") + program + ".1");
  }
  return files;
}

TEST(Installed, ProgramsScriptAndManualPagesWorkFromThePrefix) {
  testsupport::TempTree temp;
  const std::string prefix = temp / "prefix";
  const testsupport::RunResult install =
      RunProgram({TROVEX_CMAKE, "--install", TROVEX_BUILD_DIR, "--prefix", prefix});
  ASSERT_EQ(install.status, 0) << install.output << install.errors;
  for (const std::string& file : InstalledFiles()) EXPECT_TRUE(PathExists(prefix + "/" + file)) << file;
  for (const char* program : kPrograms) {
    EXPECT_EQ(access((prefix + "/bin/" + program).c_str(), X_OK), 0) << program;
  }

  // A shrink and a restore with nothing of the build along PATH: the installed
  // trovexcl finds its interpreter and tools beside itself.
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
}

TEST(DebianPackage, HoldsTheInstalledFilesUnderUsr) {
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
    EXPECT_NE(contents.output.find(" ./usr/" + file + "\n"), std::string::npos) << file << "\n" << contents.output;
  }
  const testsupport::RunResult depends = RunProgram({"/usr/bin/dpkg-deb", "--field", package, "Depends"});
  EXPECT_NE(depends.output.find("libdeflate"), std::string::npos) << depends.output;
}

}  // namespace
