// trovexcl's command line: the tool check before anything, the usage
// errors, plain lines on a small terminal, and the message windows shown on
// standard error when output goes to a file but the key comes from a terminal.
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/cmdline/trovexcl_run.h"

namespace cmdlinetest {
namespace {

namespace fs = std::filesystem;

// The tool check's lines, the last naming the tools missing.
std::string ToolsMissing(const std::string& missing) {
  return "***Error*** Necessary files not found!\n"
         "Please make sure PKZIP.EXE, PKUNZIP.EXE and LIST.COM\n"
         "are in your DOS path statement.\n"
         "Not found: " + missing + ".\n";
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
  EXPECT_NE(noGenerator.errors.find("trovexcl: GAMES: TREEWIPE can't be found, Nothing Done\n"), std::string::npos) << noGenerator.errors;
  EXPECT_EQ(noGenerator.commands, std::vector<std::string>{});
  EXPECT_TRUE(testsupport::PathExists(w.W("GAMES/README.TXT")));
  EXPECT_FALSE(testsupport::PathExists(w.W("SUBDEL.BAT")));
  // The check looks up the words the command lines start, as the
  // interpreter does: a batch file PKZIP.BAT is the archiver that would run.
  fs::remove(toolsDir + "/pkzip");
  w.tree().WriteFile("tools/PKZIP.BAT", "@echo stand-in\r\n");
  EXPECT_EQ(w.Run({}, settings).output, kUsageText);
}

// A terminal smaller than the screen (40 x 10) is no reason to stop:
// nothing trovexcl shows needs the full screen, so it writes plain lines
// there, with no escape sequences, and does its work.
TEST(CommandLine, WritesPlainLinesOnATerminalSmallerThanTheScreen) {
  TrovexclTree w;
  w.WriteFile("GAMES/README.TXT", "read me");
  const TerminalRun usage = RunOnATerminal(w, {.arguments = {}, .columns = 40, .rows = 10});
  EXPECT_EQ(usage.status, kUsage);
  EXPECT_NE(usage.terminal.find(" Syntax: TROVEXCL {-U|-Z} DIRECTORY\r\n"), std::string::npos) << usage.terminal;
  EXPECT_EQ(usage.terminal.find('\x1B'), std::string::npos) << usage.terminal;

  const TerminalRun shrink = RunOnATerminal(w, {.arguments = {"-Z", "GAMES"}, .columns = 40, .rows = 10});
  EXPECT_EQ(shrink.status, 0) << shrink.terminal;
  EXPECT_NE(shrink.terminal.find("Trovex Processing Complete!\r\n"), std::string::npos) << shrink.terminal;
  EXPECT_EQ(ListTree(w.W()), (std::vector<std::string>{"GAMES/", "GAMES/GAMES.drs"}));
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
    const TerminalRun run =
        RunOnATerminal(w, {.arguments = {"-Z", c.name}, .outputToAFile = true, .typeKeyOnceShown = firstRow});
    EXPECT_EQ(run.status, c.status) << run.terminal;
    EXPECT_NE(run.terminal.find(firstRow), std::string::npos) << run.terminal;
    EXPECT_NE(run.log.find(c.window), std::string::npos) << run.log;
  }
}

}  // namespace
}  // namespace cmdlinetest
