// trovexcl's command line: the tool check before anything, the usage text,
// the silent end on a first parameter of another form, the screen-size
// refusal on a small terminal, and the message windows shown on standard
// error when output goes to a file but the key comes from a terminal.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/cmdline/trovexcl_run.h"

namespace cmdlinetest {
namespace {

namespace fs = std::filesystem;

const std::string kUsageText =
    " Trovex-CL  Ver. 1.0  \u2261  Subdirectory Shrinker\n"
    " Command Line Version of Trovex.\n"
    " Syntax: TROVEXCL {-U|-Z} DIRECTORY\n"
    " Examples of Use:\n"
    " TROVEXCL -U GAMES   -will UnTrovex GAMES Subdirectory.\n"
    " TROVEXCL -Z GAMES   -will Trovex GAMES Subdirectory.\n";

// The tool check's lines, the last naming the tools missing.
std::string ToolsMissing(const std::string& missing) {
  return "***Error*** Necessary files not found!\n"
         "Please make sure PKZIP.EXE, PKUNZIP.EXE and LIST.COM\n"
         "are in your DOS path statement.\n"
         "Not found: " + missing + ".\n";
}

// A command line of another form is a usage error with a status of its own,
// so that a script stops at a typo; the reason goes to standard error. More
// than one word after the switch (a name with blanks not quoted) is refused
// before anything is done, where it would have shrunk the first word alone.
TEST(CommandLine, UsageErrorsAndExtraWordsEndWithTheirOwnStatus) {
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string output;
    std::string why;  // on standard error
  } cases[] = {
      {{}, kUsage, kUsageText, "trovexcl: no switch given"},
      {{"-Z"}, kUsage, kUsageText, "trovexcl: no DIRECTORY given after -Z"},
      {{"-X", "GAMES"}, kUsage, kUsageText, "unknown switch \"-X\""},
      {{"-x", "GAMES", "EXTRA"}, kUsage, kUsageText, "unknown switch \"-x\""},
      {{"Z", "GAMES"}, kUsage, kUsageText, "unknown switch \"Z\""},
      {{"/Z", "GAMES"}, kUsage, kUsageText, "unknown switch \"/Z\""},
      {{"-ZIP", "GAMES"}, kUsage, kUsageText, "unknown switch \"-ZIP\""},
      {{"-Zx", "GAMES"}, kUsage, kUsageText, "unknown switch \"-Zx\""},
      {{"--shrink", "GAMES"}, kUsage, kUsageText, "unknown switch \"--shrink\""},
      {{"GAMES", "-Z"}, kUsage, kUsageText, "unknown switch \"GAMES\""},
      {{"--", "GAMES"}, kUsage, kUsageText, "unknown switch \"--\""},
      {{"-Z", "MY", "GAMES"}, kExtraWords, "", "one DIRECTORY only, but given \"MY GAMES\""},
      {{"-U", "GAMES", "EXTRA"}, kExtraWords, "", "given \"GAMES EXTRA\""},
  };
  TrovexclTree w;
  w.WriteFile("GAMES/README.TXT", "read me");
  w.WriteFile("MY/README.TXT", "read me");
  for (const auto& c : cases) {
    std::string line;
    for (const std::string& argument : c.arguments) line += " " + argument;
    SCOPED_TRACE("trovexcl" + line);
    Outcome outcome = w.Run(c.arguments);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.output, c.output);
    EXPECT_NE(outcome.errors.find(c.why), std::string::npos) << outcome.errors;
    EXPECT_EQ(outcome.commands, std::vector<std::string>{});
    EXPECT_EQ(ListTree(w.W()), (std::vector<std::string>{"GAMES/", "GAMES/README.TXT", "MY/", "MY/README.TXT"}));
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

  // LIST.COM missing: even a command that never starts it ends here, with
  // a status of its own and the tool named on standard error.
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {"-Z", "GAMES"}}) {
    Outcome outcome = w.Run(arguments, settings);
    EXPECT_EQ(outcome.status, kToolMissing);
    EXPECT_EQ(outcome.output, ToolsMissing("LIST.COM"));
    EXPECT_EQ(outcome.errors, "trovexcl: not found along PATH or beside trovexcl: LIST.COM\n");
    EXPECT_EQ(outcome.commands, std::vector<std::string>{});
  }
  // A directory of that name is no tool.
  fs::create_directories(toolsDir + "/LIST.COM");
  EXPECT_EQ(w.Run({}, settings).output, ToolsMissing("LIST.COM"));
  // All three in the current directory only: no program is run from there,
  // so none counts.
  for (const char* tool : {"pkzip", "pkunzip", "list"}) linkTool(w.W(), tool, tool);
  settings.path = "/usr/bin:/bin";
  EXPECT_EQ(w.Run({}, settings).output, ToolsMissing("PKZIP.EXE, PKUNZIP.EXE and LIST.COM"));
  // Nor reached through relative PATH entries, which the interpreter skips.
  fs::create_directories(w.W("bin"));
  for (const char* tool : {"pkzip", "pkunzip", "list"}) linkTool(w.W("bin"), tool, tool);
  settings.path = ".:bin::/usr/bin:/bin";
  EXPECT_EQ(w.Run({}, settings).output, ToolsMissing("PKZIP.EXE, PKUNZIP.EXE and LIST.COM"));
  // All three along the search path.
  linkTool(toolsDir, "list", "list");
  settings.path = toolsDir + ":/usr/bin:/bin";
  Outcome found = w.Run({}, settings);
  EXPECT_EQ(found.status, kUsage);
  EXPECT_EQ(found.output, kUsageText);
  // The generator, which the start-up check does not ask for, is looked up
  // before a shrink starts anything: missing, it is named, and that is no
  // matter of disk space.
  linkTool(alone, "doscmd", "doscmd");
  Outcome noGenerator = w.Run({"-Z", "GAMES"}, settings);
  EXPECT_EQ(noGenerator.status, kToolMissing);
  EXPECT_NE(noGenerator.output.find("  TREEWIPE can't be found, Nothing Done.  Hit any key...\n"), std::string::npos)
      << noGenerator.output;
  EXPECT_NE(noGenerator.errors.find("GAMES: TREEWIPE not found"), std::string::npos) << noGenerator.errors;
  EXPECT_EQ(noGenerator.commands, std::vector<std::string>{});
  EXPECT_TRUE(testsupport::PathExists(w.W("GAMES/README.TXT")));
  EXPECT_FALSE(testsupport::PathExists(w.W("SUBDEL.BAT")));
  // The check looks up the words the command lines start, as the
  // interpreter does: a batch file PKZIP.BAT is the archiver that would run.
  fs::remove(toolsDir + "/pkzip");
  w.tree().WriteFile("tools/PKZIP.BAT", "@echo stand-in\r\n");
  EXPECT_EQ(w.Run({}, settings).output, kUsageText);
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

// trovexcl -Z NAME run with standard input and standard error on a terminal
// and standard output into a file, as in "trovexcl -Z GAMES > log". Types a
// key once the terminal shows waitFor; what the terminal showed, the status
// and the file's content come back.
struct TerminalRun {
  int status = -1;
  std::string terminal;
  std::string log;
};

TerminalRun RunWithOutputToAFile(const TrovexclTree& w, const std::string& name, const std::string& waitFor) {
  TerminalRun run;
  const std::string logPath = w.tree() / "log";
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 25;
  int terminal = -1;
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, &size);
  if (pid < 0) return run;
  if (pid == 0) {
    const std::string program = testsupport::BinPath("trovexcl");
    setenv("PATH", (fs::path(program).parent_path().string() + ":/usr/bin:/bin").c_str(), 1);
    const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (log < 0 || dup2(log, STDOUT_FILENO) < 0 || chdir(w.W().c_str()) != 0) _exit(127);
    execl(program.c_str(), program.c_str(), "-Z", name.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  char buffer[4096];
  bool typed = false;
  // The terminal is in line mode: the key arrives with its Enter.
  auto typeKey = [&] { typed = write(terminal, "x\n", 2) == 2; };
  for (;;) {
    pollfd ready{terminal, POLLIN, 0};
    // Silent for long with the text not shown: the program waits unseen, as
    // the user would; the key is typed all the same so that the run ends.
    if (poll(&ready, 1, 20000) == 0 && !typed) {
      typeKey();
      continue;
    }
    const ssize_t n = read(terminal, buffer, sizeof buffer);
    if (n <= 0) break;
    run.terminal.append(buffer, static_cast<size_t>(n));
    if (!typed && run.terminal.find(waitFor) != std::string::npos) typeKey();
  }
  close(terminal);
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.log = testsupport::ReadFile(logPath);
  return run;
}

TEST(CommandLine, WindowWaitingForAKeyIsShownOnTheTerminalWhenOutputGoesToAFile) {
  struct Case {
    const char* what;
    std::string name;
    std::string window;  // its text, as in the log
    int status;
  };
  const Case cases[] = {
      {"no such subdirectory", "NOSUCH", kNotFoundText, kNotFound},
      {"an archive exists", "GAMES", kArchiveExistsText, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TrovexclTree w;
    w.WriteFile("GAMES/README.TXT", "read me\r\n");
    ASSERT_EQ(w.Run({"-Z", "GAMES"}).status, 0);  // the archive of the second run
    const std::string firstRow = c.window.substr(0, c.window.find('\n'));
    const TerminalRun run = RunWithOutputToAFile(w, c.name, firstRow);
    EXPECT_EQ(run.status, c.status) << run.terminal;
    EXPECT_NE(run.terminal.find(firstRow), std::string::npos) << run.terminal;
    EXPECT_NE(run.log.find(c.window), std::string::npos) << run.log;
  }
}

}  // namespace
}  // namespace cmdlinetest
