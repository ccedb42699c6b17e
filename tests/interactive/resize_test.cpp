// build/bin/trovex on a real terminal (a tmux session) that changes its size
// while a window is open: a notice while it is too small, then the very
// picture of before, nothing of the old picture left over.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"
#include "tests/support/tmux_screen.h"

namespace trovextest {
namespace {

using testsupport::TmuxScreen;

constexpr char kNotice[] = "Please make the terminal at least 80 columns";
constexpr char kDiskStats[] = "Disk Statistics";
constexpr char kListing[] = "Subdirectories Available";

bool Contains(const std::string& screen, std::string_view text) { return screen.find(text) != std::string::npos; }

// The first count rows of a capture (tmux leaves out trailing blanks).
std::vector<std::string> FirstRows(const std::string& screen, int count) {
  std::vector<std::string> rows;
  std::istringstream lines(screen);
  std::string line;
  while (static_cast<int>(rows.size()) < count && std::getline(lines, line)) rows.push_back(line);
  rows.resize(count);
  return rows;
}

TEST(TerminalResize, DiskStatsComeBackWholeAfterTheTerminalWasTooSmall) {
  testsupport::TempTree tree;
  tree.WriteFile("W/GAMES/README.TXT", "read me\r\n");
  const std::string bin = std::filesystem::path(testsupport::BinPath("trovex")).parent_path().string();
  TmuxScreen terminal(tree.path(),
                      "cd '" + tree / "W" + "' && unset COMSPEC && PATH='" + bin + "':\"$PATH\" trovex", 120, 40);
  ASSERT_TRUE(terminal.Started()) << terminal.StartErrors();
  std::string screen;
  ASSERT_TRUE(terminal.WaitUntil([](const std::string& s) { return Contains(s, "Trovex  Ver. 1.0"); }, &screen))
      << screen;
  terminal.Press("d");
  std::string opened;
  ASSERT_TRUE(terminal.WaitUntil([](const std::string& s) { return Contains(s, kDiskStats); }, &opened)) << opened;

  for (const auto& [columns, rows] : {std::pair{70, 20}, std::pair{79, 25}}) {
    terminal.Resize(columns, rows);
    ASSERT_TRUE(terminal.WaitUntil([](const std::string& s) { return Contains(s, kNotice); }, &screen)) << screen;
    EXPECT_FALSE(Contains(screen, "Trovex  Ver. 1.0")) << columns << "x" << rows << "\n" << screen;
  }
  terminal.Resize(80, 24);
  ASSERT_TRUE(terminal.WaitUntil([](const std::string& s) { return Contains(s, kDiskStats); }, &screen)) << screen;
  EXPECT_EQ(FirstRows(screen, 24), FirstRows(opened, 24)) << screen;

  // The window closes onto the listing and then the menu, which still takes its keys.
  terminal.Press("Enter");
  ASSERT_TRUE(terminal.WaitUntil([](const std::string& s) { return Contains(s, kListing); }, &screen)) << screen;
  EXPECT_FALSE(Contains(screen, kDiskStats)) << screen;
  terminal.Press("Enter");
  ASSERT_TRUE(terminal.WaitUntil([](const std::string& s) { return !Contains(s, kListing); }, &screen)) << screen;
  terminal.Press("e");
  ASSERT_TRUE(terminal.WaitUntil([](const std::string& s) { return Contains(s, "Thank you for using Trovex!"); },
                                 &screen))
      << screen;
  EXPECT_FALSE(Contains(screen, "Trovex  Ver. 1.0")) << "nothing of the menu is left\n" << screen;
}

}  // namespace
}  // namespace trovextest
