// Every program answers --help and --version on standard output with status
// 0, before it looks for a terminal or its tools; other words keep their
// meaning.
#include <gtest/gtest.h>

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

TEST(HelpAndVersion, TrovexWithoutATerminalSaysItNeedsOne) {
  const testsupport::RunResult run = RunProgram({testsupport::BinPath("trovex")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors, "Trovex needs a terminal to draw its menu on.\n");
}

}  // namespace
