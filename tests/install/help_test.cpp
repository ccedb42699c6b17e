// Every program answers --help and --version on standard output with status
// 0, before it looks for a terminal or its tools; other words keep their
// meaning. The help is made from the manual page, and the pages render
// cleanly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"

namespace {

using testsupport::RunProgram;

constexpr const char* kPrograms[] = {"trovex", "trovexcl", "treewipe", "doscmd", "pkzip", "pkunzip", "list"};

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

TEST(HelpAndVersion, EveryProgramAnswersOnStandardOutput) {
  // Run in an empty directory with no tools along PATH: the answer must come
  // before the tool check, the terminal and any file.
  testsupport::TempTree empty;
  testsupport::RunOptions options;
  options.directory = empty.path();
  options.setEnv["PATH"] = "/nonexistent";
  for (const char* program : kPrograms) {
    SCOPED_TRACE(program);
    const testsupport::RunResult help = RunProgram({testsupport::BinPath(program), "--help"}, options);
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(StartsWith(help.output, std::string("Usage: ") + program)) << help.output;
    EXPECT_EQ(help.errors, "");
    const testsupport::RunResult version = RunProgram({testsupport::BinPath(program), "--version"}, options);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, std::string(program) + " (Trovex) " TROVEX_VERSION "\n");
    EXPECT_EQ(version.errors, "");
  }
}

TEST(HelpAndVersion, ShortHelpWhereTheProgramHasIt) {
  for (const char* program : {"doscmd", "list", "pkzip", "pkunzip"}) {
    SCOPED_TRACE(program);
    const testsupport::RunResult help = RunProgram({testsupport::BinPath(program), "-h"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(StartsWith(help.output, std::string("Usage: ") + program)) << help.output;
  }
}

// treewipe's words mean "no header": only the two questions, alone, are answered.
TEST(HelpAndVersion, TreewipeWordsOtherThanTheQuestionsStillMeanNoHeader) {
  testsupport::TempTree tree;
  tree.WriteFile("A.TXT", "a");
  testsupport::RunOptions options;
  options.directory = tree.path();
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"-h"}, {"--HELP"}, {"--help", "--version"}, {"help"}}) {
    std::vector<std::string> argv{testsupport::BinPath("treewipe")};
    argv.insert(argv.end(), words.begin(), words.end());
    const testsupport::RunResult run = RunProgram(argv, options);
    SCOPED_TRACE(words[0] + (words.size() > 1 ? " " + words[1] : ""));
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(StartsWith(run.output, "Erase ")) << run.output;
  }
}

// The statuses a help text lists: lines "  N  meaning" (or "  N-M  meaning")
// after its "Exit status:" line.
std::set<std::string> StatusesInHelp(const std::string& help) {
  std::set<std::string> statuses;
  const std::regex row("^  ([0-9]+(-[0-9]+)?)  ");
  std::istringstream lines(help.substr(help.find("Exit status:")));
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_search(line, match, row)) statuses.insert(match[1]);
  }
  return statuses;
}

// The statuses a manual page lists: ".B N" lines in its EXIT STATUS section.
std::set<std::string> StatusesInManualPage(const std::string& program) {
  std::ifstream page(std::string(TROVEX_SOURCE_DIR) + "/man/" + program + ".1");
  std::set<std::string> statuses;
  bool inSection = false;
  const std::regex row("^\\.B ([0-9]+)(\\\\-([0-9]+))?$");
  for (std::string line; std::getline(page, line);) {
    if (line.rfind(".SH", 0) == 0) inSection = line == ".SH EXIT STATUS";
    std::smatch match;
    if (inSection && std::regex_match(line, match, row)) {
      statuses.insert(match[3].matched ? match[1].str() + "-" + match[3].str() : match[1].str());
    }
  }
  return statuses;
}

// A status added to a program must reach both of its texts.
TEST(HelpAndVersion, HelpAndManualPageListTheSameStatuses) {
  for (const char* program : {"trovexcl", "pkzip", "pkunzip"}) {
    SCOPED_TRACE(program);
    const testsupport::RunResult help = RunProgram({testsupport::BinPath(program), "--help"});
    const std::set<std::string> inHelp = StatusesInHelp(help.output);
    EXPECT_TRUE(inHelp.count("0") && inHelp.size() > 2) << help.output;
    EXPECT_EQ(StatusesInManualPage(program), inHelp);
  }
}

// The help text is made from the manual page at build time: each program
// prints exactly what help_from_manual makes of its page, as plain text in
// 79 columns with nothing of the page's markup left.
TEST(HelpAndVersion, HelpIsTheTextMadeFromTheManualPage) {
  testsupport::TempTree temp;
  for (const char* program : kPrograms) {
    SCOPED_TRACE(program);
    const std::string header = temp / (std::string(program) + "_help.h");
    const testsupport::RunResult made = RunProgram(
        {TROVEX_BUILD_DIR "/man/help_from_manual", std::string(TROVEX_SOURCE_DIR) + "/man/" + program + ".1", header});
    ASSERT_EQ(made.status, 0) << made.errors;
    const std::string text = testsupport::ReadFile(header);
    const std::size_t start = text.find("R\"help(") + 7;
    const std::string fromPage = text.substr(start, text.rfind(")help\"") - start);
    const testsupport::RunResult help = RunProgram({testsupport::BinPath(program), "--help"});
    EXPECT_EQ(help.output, fromPage);
    std::istringstream lines(help.output);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_LE(line.size(), 79u) << line;
      EXPECT_FALSE(line.starts_with(".") || line.find("\\f") != std::string::npos) << line;
    }
  }
}

// Each manual page renders without a warning in the C locale too (no
// character the ASCII device lacks), and its quotes pair up (a quote that
// opens a macro argument vanishes from the page).
TEST(HelpAndVersion, ManualPagesRenderInAnyLocale) {
  if (access("/usr/bin/man", X_OK) != 0) GTEST_SKIP() << "man is not installed: the pages are not rendered";
  testsupport::RunOptions options;
  options.setEnv["LC_ALL"] = "C";
  options.setEnv["MANWIDTH"] = "80";
  for (const char* program : kPrograms) {
    SCOPED_TRACE(program);
    const testsupport::RunResult shown = RunProgram(
        {"/usr/bin/man", "--warnings", "-l", std::string(TROVEX_SOURCE_DIR) + "/man/" + program + ".1"}, options);
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.errors, "");
    EXPECT_EQ(std::count(shown.output.begin(), shown.output.end(), '"') % 2, 0) << shown.output;
  }
}

TEST(HelpAndVersion, TrovexWithoutATerminalSaysItNeedsOne) {
  const testsupport::RunResult run = RunProgram({testsupport::BinPath("trovex")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors, "Trovex needs a terminal to draw its menu on.\n");
}

}  // namespace
