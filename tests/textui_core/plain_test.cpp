// The plain-line backend: a program whose standard output is not a terminal
// gets its text output and window text as lines, with no escape sequences.
// A wait for a key reads the terminal, never standard input, which belongs
// to the script that runs the program; with no terminal it does not wait.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"
#include "tests/textui_core/pty_session.h"

namespace {

const std::string kWindowRow = "     Sub-Directory Not Found.  Hit any key to continue";

std::string PlainOutput(const std::string& key, const std::string& inputLeft) {
  return "plain mode\n"
         "a line in two pieces\n" +
         kWindowRow + "\n" + "key: " + key + "\n" + inputLeft + "unended last line\n";
}

// Run without a terminal (as from cron or a pipeline): the window takes the
// end of input at once and leaves standard input whole.
TEST(PlainLines, WithoutATerminalAWindowDoesNotWaitNorReadStandardInput) {
  for (const std::string input : {"", "x", "GAMES\nMORE\n"}) {
    testsupport::RunOptions options;
    options.standardInput = input;
    const auto result = testsupport::RunProgram({testsupport::TestBinPath("textui_probe"), "plain"}, options);
    EXPECT_EQ(result.status, 0) << "input [" << input << "]";
    EXPECT_EQ(result.output, PlainOutput("EndOfInput", "input left: [" + input + "]\n")) << "input [" << input << "]";
    EXPECT_EQ(result.output.find('\x1B'), std::string::npos);
  }
}

// Standard output into a file and standard error away, the key typed on
// the terminal: the window's text is shown there while it waits, and the
// first character of the line typed is the key.
TEST(PlainLines, TheKeyComesFromTheTerminal) {
  const struct {
    const char* typed;
    const char* key;
  } cases[] = {
      {"x\n", "Char 120"},
      {"\n", "Enter"},
      {"yes\n", "Char 121"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    testsupport::TempTree tree;
    const std::string out = tree / "out";
    textuitest::PtySession session(
        {"/bin/sh", "-c", "'" + testsupport::TestBinPath("textui_probe") + "' plain >'" + out + "' 2>/dev/null"}, 80,
        25);
    ASSERT_TRUE(session.ReadUntil(kWindowRow)) << session.output();
    session.Type(c.typed);
    const int status = session.Finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(testsupport::ReadFile(out), PlainOutput(c.key, "")) << session.output();
  }
}

}  // namespace
