// build/bin/trovexcl on a real terminal (a tmux session): what the outside
// programs write stays readable around a message window, and what the shell
// writes next comes below it.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"
#include "tests/support/tmux_screen.h"

namespace {

std::vector<std::string> RowsOf(const std::string& screen) {
  std::vector<std::string> rows;
  std::istringstream lines(screen);
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  return rows;
}

// The archiver is a batch file first on PATH that writes twenty lines and
// makes no archive, so a message window opens over its output. The window
// moves the output up out of its rows; once it closes, the shell goes on
// right below the last line.
TEST(OnATerminal, MessageWindowKeepsTheOutputAndTheShellGoesOnBelowIt) {
  testsupport::TempTree tree;
  tree.WriteFile("W/GAMES/README.TXT", "read me\r\n");
  std::string archiver;
  for (int line = 1; line <= 20; ++line) archiver += "@echo archiver line " + std::to_string(line) + "\r\n";
  tree.WriteFile("tools/PKZIP.BAT", archiver);
  const std::string bin = std::filesystem::path(testsupport::BinPath("trovexcl")).parent_path().string();
  testsupport::TmuxScreen terminal(tree.path(), "cd '" + tree / "W" + "' && unset COMSPEC && PATH='" + tree / "tools" +
                                                    "':'" + bin + "':\"$PATH\" trovexcl -Z GAMES; echo \"END $?\"");
  ASSERT_TRUE(terminal.Started()) << terminal.StartErrors();
  std::string screen;
  auto shows = [](const std::string& text) {
    return [text](const std::string& s) { return s.find(text) != std::string::npos; };
  };
  ASSERT_TRUE(terminal.WaitUntil(shows("**ERROR**"), &screen)) << screen;
  std::vector<std::string> rows = RowsOf(screen);
  ASSERT_GE(rows.size(), 10u) << screen;
  EXPECT_EQ(rows[8], "archiver line 20") << "the output ends above the window:\n" << screen;
  terminal.Press("x");
  ASSERT_TRUE(terminal.WaitUntil(shows("END "), &screen)) << screen;
  rows = RowsOf(screen);
  for (int row = 0; row < 9; ++row) {
    EXPECT_EQ(rows[row], "archiver line " + std::to_string(row + 12)) << screen;
  }
  EXPECT_EQ(rows[9].rfind("END ", 0), 0u) << "the shell goes on below the output:\n" << screen;
  EXPECT_EQ(screen.find("**ERROR**"), std::string::npos) << screen;
}

}  // namespace
