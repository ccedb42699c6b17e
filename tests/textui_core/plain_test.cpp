// The plain-line backend: a program whose standard output is a pipe gets
// its text output and window text as lines, with no escape sequences, and
// a wait for a key reads standard input, its end counting as a key.
#include <gtest/gtest.h>

#include "tests/support/run_program.h"

namespace {

TEST(PlainLines, WindowTextAndTextOutputComeOutAsLines) {
  const struct {
    const char* input;
    const char* key;
  } cases[] = {
      {"", "EndOfInput"},
      {"x", "Char 120"},
      {"\n", "Enter"},
  };
  for (const auto& c : cases) {
    testsupport::RunOptions options;
    options.standardInput = c.input;
    const auto result = testsupport::RunProgram({testsupport::TestBinPath("textui_probe"), "plain"}, options);
    EXPECT_EQ(result.status, 0) << "input [" << c.input << "]";
    EXPECT_EQ(result.output,
              "plain mode\n"
              "a line in two pieces\n"
              "     Sub-Directory Not Found.  Hit any key to continue\n"
              "key: " + std::string(c.key) + "\n"
              "unended last line\n")
        << "input [" << c.input << "]";
    EXPECT_EQ(result.output.find('\x1B'), std::string::npos);
  }
}

}  // namespace
