// The built-ins' failures, each with its message and a failing status: the
// same on every host.
#include <gtest/gtest.h>

#include "tests/doscmd/doscmd_run.h"

namespace {

using doscmdtest::RunDoscmd;
using testsupport::TempTree;

// Runs one failing command line per case in a fresh tree and compares its whole error output, so
// an additional message fails the test too.
TEST(Builtins, ReportFailures) {
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"type nosuch.txt", "File not found - nosuch.txt"},
      {"type sub", "Access denied - sub"},
      {"type", "Required parameter missing"},
      {"cd nosuch", "Invalid directory"},
      {"cd D:\\", "Invalid drive"},
      {"erase", "Required parameter missing"},
      {"exit now", "Invalid parameter - now"},
      {"nosuchprogram", "Bad command or file name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    TempTree tree;
    // "type sub" needs an existing directory to be denied access; without it the name would simply
    // be missing, like nosuch.txt.
    tree.MakeDirectory("sub");
    auto result = RunDoscmd(c.line, tree.path());
    EXPECT_NE(result.status, 0);
    EXPECT_EQ(result.errors, std::string(c.message) + "\r\n");
  }
}

}  // namespace
