// trovexcl's command line: the tool check before anything, the usage text,
// the silent end on a first parameter of another form, and the screen-size
// refusal on a small terminal.
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/cmdline/trovexcl_run.h"

namespace cmdlinetest {
namespace {

namespace fs = std::filesystem;

const std::string kUsage =
    " Trovex-CL  Ver. 1.0  \u2261  Subdirectory Shrinker\n"
    " Command Line Version of Trovex.\n"
    " Syntax: TROVEXCL {-U|-Z} DIRECTORY\n"
    " Examples of Use:\n"
    " TROVEXCL -U GAMES   -will UnTrovex GAMES Subdirectory.\n"
    " TROVEXCL -Z GAMES   -will Trovex GAMES Subdirectory.\n";

const std::string kToolsMissing =
    "***Error*** Necessary files not found!\n"
    "Please make sure PKZIP.EXE, PKUNZIP.EXE and LIST.COM\n"
    "are in your DOS path statement.\n";

TEST(CommandLine, UsageTextOrSilentEndWithoutTouchingTheTree) {
  const struct {
    std::vector<std::string> arguments;
    const std::string& output;
  } cases[] = {
      {{}, kUsage},
      {{"-Z"}, kUsage},
      {{"-X", "GAMES"}, kUsage},
      {{"-x", "GAMES", "EXTRA"}, kUsage},
      {{"Z", "GAMES"}, ""},
      {{"/Z", "GAMES"}, ""},
      {{"-ZIP", "GAMES"}, ""},
      {{"GAMES", "-Z"}, ""},
      {{"--", "GAMES"}, kUsage},
  };
  TrovexclTree w;
  w.WriteFile("GAMES/README.TXT", "read me");
  for (const auto& c : cases) {
    std::string line;
    for (const std::string& argument : c.arguments) line += " " + argument;
    SCOPED_TRACE("trovexcl" + line);
    Outcome outcome = w.Run(c.arguments);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output, c.output);
    EXPECT_EQ(outcome.commands, std::vector<std::string>{});
    EXPECT_EQ(ListTree(w.W()), (std::vector<std::string>{"GAMES/", "GAMES/README.TXT"}));
  }
}

// A copy of trovexcl in a directory of its own, so that the tools beside the
// build's programs are not found through the program's directory.
TEST(CommandLine, ToolCheckComesBeforeEverything) {
  TrovexclTree w;
  w.WriteFile("GAMES/README.TXT", "read me");
  const std::string alone = w.tree() / "alone";
  const std::string toolsDir = w.tree() / "tools";
  fs::create_directories(alone);
  fs::copy_file(testsupport::BinPath("trovexcl"), alone + "/trovexcl");
  fs::create_directories(toolsDir);
  auto linkTool = [](const std::string& directory, const std::string& tool, const std::string& as) {
    fs::create_symlink(testsupport::BinPath(tool), directory + "/" + as);
  };
  linkTool(toolsDir, "pkzip", "pkzip");
  linkTool(toolsDir, "pkunzip", "PKUNZIP.EXE");
  RunSettings settings;
  settings.program = alone + "/trovexcl";
  settings.path = toolsDir + ":/usr/bin:/bin";

  // LIST.COM missing: even a command that never starts it ends here.
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {"-Z", "GAMES"}}) {
    Outcome outcome = w.Run(arguments, settings);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output, kToolsMissing);
    EXPECT_EQ(outcome.commands, std::vector<std::string>{});
  }
  // A directory of that name is no tool.
  fs::create_directories(toolsDir + "/LIST.COM");
  EXPECT_EQ(w.Run({}, settings).output, kToolsMissing);
  // All three in the current directory only: no program is run from there,
  // so none counts.
  for (const char* tool : {"pkzip", "pkunzip", "list"}) linkTool(w.W(), tool, tool);
  settings.path = "/usr/bin:/bin";
  EXPECT_EQ(w.Run({}, settings).output, kToolsMissing);
  // All three along the search path.
  linkTool(toolsDir, "list", "list");
  settings.path = toolsDir + ":/usr/bin:/bin";
  Outcome found = w.Run({}, settings);
  EXPECT_EQ(found.status, 0);
  EXPECT_EQ(found.output, kUsage);
}

// On a terminal of 40 x 10 the program says so in one line and ends with 1.
TEST(CommandLine, RefusesATerminalSmallerThanTheScreen) {
  TrovexclTree w;
  winsize size{};
  size.ws_col = 40;
  size.ws_row = 10;
  int terminal = -1;
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, &size);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const std::string program = testsupport::BinPath("trovexcl");
    setenv("PATH", (fs::path(program).parent_path().string() + ":/usr/bin:/bin").c_str(), 1);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string output;
  char buffer[4096];
  for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;)
    output.append(buffer, static_cast<size_t>(n));
  close(terminal);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
  EXPECT_NE(output.find("80"), std::string::npos) << output;
}

}  // namespace
}  // namespace cmdlinetest
