// The list program's ways out before any screen is shown.
#include <gtest/gtest.h>

#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"

namespace {

using testsupport::BinPath;
using testsupport::RunProgram;

testsupport::RunOptions InDirectory(const std::string& directory) {
  testsupport::RunOptions options;
  options.directory = directory;
  return options;
}

TEST(ListProgram, RefusesWhatItCannotShow) {
  testsupport::TempTree tree;
  tree.MakeDirectory("FOLDER");
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{}, "Usage: list FILE"},
      {{"A", "B"}, "Usage: list FILE"},
      {{"MISSING.TXT"}, "cannot read MISSING.TXT: No such file or directory"},
      {{"FOLDER"}, "cannot read FOLDER: Is a directory"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv{BinPath("list")};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    auto result = RunProgram(argv, InDirectory(tree.path()));
    EXPECT_EQ(result.status, 1) << c.message;
    EXPECT_NE(result.errors.find(c.message), std::string::npos) << result.errors;
    EXPECT_EQ(result.output, "");
  }
}

TEST(ListProgram, WithoutATerminalSaysSoAndEndsWithOne) {
  testsupport::TempTree tree;
  tree.WriteFile("DRS.LST", "listing\r\n");
  auto result = RunProgram({BinPath("list"), "DRS.LST"}, InDirectory(tree.path()));
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.errors.find("terminal"), std::string::npos) << result.errors;
}

}  // namespace
