// build/bin/trovex on a real terminal (a tmux session): a whole run that
// shrinks, restores and views a subdirectory, changes directory and exits
// through the shell's cd-on-exit function; and the ways it refuses to start.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"
#include "tests/support/tmux_screen.h"

namespace fs = std::filesystem;

namespace trovextest {
namespace {

using testsupport::PathExists;
using testsupport::TmuxScreen;

std::string BinDirectory() { return fs::path(testsupport::BinPath("trovex")).parent_path().string(); }

bool Contains(const std::string& screen, std::string_view text) { return screen.find(text) != std::string::npos; }

// One row of a capture, 1-based ("" past the last line tmux gave).
std::string Row(const std::string& screen, int row) {
  std::istringstream lines(screen);
  std::string line;
  for (int i = 0; i < row; ++i) {
    if (!std::getline(lines, line)) return "";
  }
  return line;
}

std::map<std::string, std::string> FilesBelow(const std::string& top) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(top)) {
    if (entry.is_regular_file()) files[fs::relative(entry.path(), top).string()] = testsupport::ReadFile(entry.path());
  }
  return files;
}

class OnATerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.WriteFile("W/GAMES/README.TXT", "read me\r\n");
    tree_.WriteFile("W/GAMES/CHESS/OPENINGS.TXT", std::string(3000, 'o') + "\r\n");
    tree_.WriteFile("W/GAMES/CHESS/SAVES/GAME1.SAV", "e2e4\r\n");
    tree_.MakeDirectory("W/LETTERS");
  }

  // The shell line: in W, with build/bin first on PATH and COMSPEC unset,
  // trovex through trovexcd; its standard error and then its status and the
  // shell's directory afterwards go to files.
  std::string RunLine(const std::string& trovexWay) const {
    return "cd '" + tree_ / "W" + "' && unset COMSPEC && PATH='" + BinDirectory() + "':\"$PATH\" && export PATH && . '" +
           std::string(TROVEX_SOURCE_DIR) + "/scripts/trovex-cd.sh' && " + trovexWay + " 2>'" + tree_ / "errors" +
           "'; " + NoteFinished("$? $(pwd)");
  }

  // The shell line that writes what into "finished", which appears only
  // with its line in it: the tests wait for the name, then read it.
  std::string NoteFinished(const std::string& what) const {
    return "echo \"" + what + "\" > '" + tree_ / "finished.part" + "' && mv '" + tree_ / "finished.part" + "' '" +
           tree_ / "finished" + "'";
  }

  // The menu is drawn and waits for a key (the menu hides the cursor only then).
  bool MenuWaiting(const TmuxScreen& terminal, const std::string& screen) const {
    return Contains(screen, "Trovex  Ver. 1.0") && Contains(screen, "ZIP a designated Sub-directory") &&
           !Contains(screen, "Which") && !Contains(screen, "Press Any Key") && terminal.CursorHidden();
  }

  // From the menu into the pick of Change Dir, started in W.
  void OpenThePick(TmuxScreen& terminal, std::string& screen) const {
    terminal.Press("c");
    ASSERT_TRUE(terminal.WaitUntil(
        [](const std::string& s) { return Contains(s, "** Change to a Different Subdirectory **"); }, &screen))
        << screen;
    terminal.Press("Enter");
    ASSERT_TRUE(terminal.WaitUntil([](const std::string& s) { return Contains(s, "LETTERS"); }, &screen)) << screen;
  }

  // Leaves the pick with Esc: the status window names the directory, then the menu is back.
  void LeaveThePick(TmuxScreen& terminal, std::string_view directory, std::string& screen) const {
    terminal.Press("Escape");
    ASSERT_TRUE(terminal.WaitUntil(
        [](const std::string& s) { return Contains(s, "*** Subdirectory Status ***"); }, &screen))
        << screen;
    EXPECT_TRUE(Contains(screen, directory)) << screen;
    terminal.Press("Enter");
    ASSERT_TRUE(terminal.WaitUntil([&](const std::string& s) { return MenuWaiting(terminal, s); }, &screen)) << screen;
  }

  testsupport::TempTree tree_;
};

TEST_F(OnATerminal, ShrinkRestoreViewChangeDirectoryAndExit) {
  const std::string games = tree_ / "W/GAMES";
  const auto original = FilesBelow(games);
  TmuxScreen terminal(tree_.path(), RunLine("trovexcd"));
  ASSERT_TRUE(terminal.Started()) << terminal.StartErrors();
  std::string screen;
  auto menu = [&](const std::string& s) { return MenuWaiting(terminal, s); };
  ASSERT_TRUE(terminal.WaitUntil(menu, &screen)) << screen;

  // Shrink GAMES.
  terminal.Press("t");
  ASSERT_TRUE(terminal.WaitUntil([](const std::string& s) { return Contains(s, "Which Sub-Directory do you wish to ZIP?"); },
                                 &screen))
      << screen;
  terminal.Type("games");
  terminal.Press("Enter");
  ASSERT_TRUE(terminal.WaitUntil(
      [&](const std::string& s) {
        return PathExists(games + "/GAMES.drs") && !PathExists(tree_ / "W/SUBDEL.BAT") && menu(s);
      },
      &screen))
      << screen;
  EXPECT_EQ(FilesBelow(games).size(), 1u);
  EXPECT_TRUE(fs::is_directory(games + "/CHESS/SAVES"));
  // Below the menu, what the shrink did: three files of 3,017 bytes.
  const std::regex shrunk("GAMES: 3 files, 3\\.0 kB -> [0-9.]+ (bytes|kB), ([0-9]+% saved|nothing saved) *");
  EXPECT_TRUE(std::regex_match(Row(screen, 24), shrunk)) << screen;

  // Restore it: "o" starts the restore at once.
  terminal.Press("o");
  ASSERT_TRUE(terminal.WaitUntil(
      [](const std::string& s) { return Contains(s, "Which Sub-Directory do you wish to UNZIP?"); }, &screen))
      << screen;
  terminal.Type("GAMES");
  terminal.Press("Enter");
  ASSERT_TRUE(terminal.WaitUntil(
      [&](const std::string& s) { return PathExists(games + "/CHESS/SAVES/GAME1.SAV") && menu(s); }, &screen))
      << screen;
  auto restored = FilesBelow(games);
  EXPECT_EQ(restored.erase("GAMES.drs"), 1u);
  EXPECT_EQ(restored, original);
  const std::regex back("GAMES: 3 files restored, [0-9.]+ (bytes|kB) -> 3\\.0 kB *");
  EXPECT_TRUE(std::regex_match(Row(screen, 24), back)) << screen;

  // View its listing in the bundled viewer, then leave the viewer.
  terminal.Press("v");
  ASSERT_TRUE(terminal.WaitUntil(
      [](const std::string& s) { return Contains(s, "Which .DRS File do you wish to View?"); }, &screen))
      << screen;
  terminal.Type("games");
  terminal.Press("Enter");
  ASSERT_TRUE(terminal.WaitUntil(
      [](const std::string& s) { return Contains(s, "DRS.LST") && Contains(s, "Archive: GAMES.drs"); }, &screen))
      << screen;
  terminal.Press("q");
  ASSERT_TRUE(terminal.WaitUntil([&](const std::string& s) { return menu(s); }, &screen)) << screen;
  EXPECT_FALSE(PathExists(games + "/DRS.LST"));
  // Another operation: the result line of before is gone.
  EXPECT_FALSE(Contains(screen, "GAMES: ")) << screen;

  // Change into GAMES with the pick: ".." comes first, GAMES next.
  OpenThePick(terminal, screen);
  terminal.Press("Right");
  terminal.Press("Enter");
  ASSERT_TRUE(terminal.WaitUntil([](const std::string& s) { return Contains(s, "CHESS"); }, &screen)) << screen;
  LeaveThePick(terminal, "\\W\\GAMES", screen);

  // Exit: the shell function takes the shell into the directory trovex ended in.
  terminal.Press("e");
  ASSERT_TRUE(terminal.WaitUntil([&](const std::string&) { return PathExists(tree_ / "finished"); }, &screen));
  EXPECT_EQ(testsupport::ReadFile(tree_ / "finished"), "0 " + games + "\n");
  // Only the erase-script generator's two empty lines reached standard error.
  EXPECT_EQ(testsupport::ReadFile(tree_ / "errors").find_first_not_of("\r\n"), std::string::npos);
  screen = terminal.Capture();
  EXPECT_EQ(screen.substr(0, screen.find('\n')), "Thank you for using Trovex!") << screen;
}

// A name longer than the field's 8 cells: typed on, it scrolls in them,
// and the subdirectory of that name, found whatever its case, is shrunk.
TEST_F(OnATerminal, ALongNameScrollsInTheFieldAndIsShrunk) {
  tree_.WriteFile("W/Documents/Letters/TO BOB.TXT", "Dear Bob\r\n");
  TmuxScreen terminal(tree_.path(), RunLine("trovex"));
  ASSERT_TRUE(terminal.Started()) << terminal.StartErrors();
  std::string screen;
  ASSERT_TRUE(terminal.WaitUntil([&](const std::string& s) { return MenuWaiting(terminal, s); }, &screen)) << screen;
  terminal.Press("t");
  ASSERT_TRUE(terminal.WaitUntil([](const std::string& s) { return Contains(s, "Which Sub-Directory do you wish to ZIP?"); },
                                 &screen))
      << screen;
  terminal.Type("documents");
  ASSERT_TRUE(terminal.WaitUntil([](const std::string& s) { return Contains(s, "Sub-Directory Name: CUMENTS "); },
                                 &screen))
      << screen;
  terminal.Press("Enter");
  ASSERT_TRUE(terminal.WaitUntil(
      [&](const std::string& s) { return PathExists(tree_ / "W/Documents/DOCUMENTS.drs") && MenuWaiting(terminal, s); },
      &screen))
      << screen;
  EXPECT_FALSE(PathExists(tree_ / "W/Documents/Letters/TO BOB.TXT"));
  EXPECT_EQ(Row(screen, 24).rfind("DOCUMENTS: 1 file, ", 0), 0u) << screen;
}

// The terminal sends Alt+E as Esc and E at once: a key of its own, which
// neither ends the menu nor leaves a prompt; Esc alone still does both.
TEST_F(OnATerminal, AltLettersAreNoEscape) {
  TmuxScreen terminal(tree_.path(), RunLine("trovex"));
  ASSERT_TRUE(terminal.Started()) << terminal.StartErrors();
  std::string screen;
  ASSERT_TRUE(terminal.WaitUntil([&](const std::string& s) { return MenuWaiting(terminal, s); }, &screen)) << screen;
  terminal.Press("M-e");
  terminal.Press("Right");
  ASSERT_TRUE(terminal.WaitUntil(
      [](const std::string& s) { return Row(s, 1).rfind("Restore a Sub-directory Tree", 0) == 0; }, &screen))
      << screen;
  terminal.Press("t");
  ASSERT_TRUE(terminal.WaitUntil([](const std::string& s) { return Contains(s, "Which Sub-Directory do you wish to ZIP?"); },
                                 &screen))
      << screen;
  terminal.Press("M-o");
  terminal.Type("x");
  ASSERT_TRUE(terminal.WaitUntil(
      [](const std::string& s) {
        return Contains(s, "Which Sub-Directory do you wish to ZIP?") && Contains(s, "Sub-Directory Name: X");
      },
      &screen))
      << screen;
  terminal.Press("Escape");
  ASSERT_TRUE(terminal.WaitUntil([&](const std::string& s) { return MenuWaiting(terminal, s); }, &screen)) << screen;
  EXPECT_FALSE(PathExists(tree_ / "finished"));
  terminal.Press("Escape");
  ASSERT_TRUE(terminal.WaitUntil([&](const std::string&) { return PathExists(tree_ / "finished"); }, &screen)) << screen;
  EXPECT_EQ(testsupport::ReadFile(tree_ / "finished"), "0 " + tree_ / "W" + "\n");
}

TEST_F(OnATerminal, TooSmallOrDumbATerminalIsRefusedInOneLine) {
  struct Case {
    int columns, rows;
    const char* way;
    const char* says;
  } cases[] = {{79, 24, "trovex", "80 columns"}, {80, 23, "trovex", "80 columns"},
               {80, 24, "TERM=dumb trovex", "TERM=dumb"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.way) + " " + std::to_string(c.columns) + "x" + std::to_string(c.rows));
    fs::remove(tree_ / "finished");
    TmuxScreen terminal(tree_.path(), RunLine(c.way), c.columns, c.rows);
    ASSERT_TRUE(terminal.Started()) << terminal.StartErrors();
    ASSERT_TRUE(terminal.WaitUntil([&](const std::string&) { return PathExists(tree_ / "finished"); }));
    EXPECT_EQ(testsupport::ReadFile(tree_ / "finished"), "1 " + tree_ / "W" + "\n");
    std::string errors = testsupport::ReadFile(tree_ / "errors");
    EXPECT_TRUE(Contains(errors, c.says)) << errors;
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;
  }
}

// The menu is drawn on the terminal's alternate screen, and so are the
// outside programs that run full screen (the viewer): the shell's screen
// comes back untouched when trovex ends, and the exit text follows on it.
TEST_F(OnATerminal, TheShellsScreenComesBackWithTheExitTextAfterIt) {
  constexpr std::string_view kShellLine = "the shell was here";
  TmuxScreen terminal(tree_.path(), "echo " + std::string(kShellLine) + "; " + RunLine("trovex"));
  ASSERT_TRUE(terminal.Started()) << terminal.StartErrors();
  std::string screen;
  ASSERT_TRUE(terminal.WaitUntil([&](const std::string& s) { return MenuWaiting(terminal, s); }, &screen)) << screen;
  EXPECT_TRUE(terminal.AlternateScreen());
  EXPECT_FALSE(Contains(screen, kShellLine)) << screen;
  terminal.Press("v");
  ASSERT_TRUE(terminal.WaitUntil([](const std::string& s) { return Contains(s, "Which .DRS File do you wish to View?"); },
                                 &screen))
      << screen;
  terminal.Type("games");
  terminal.Press("Enter");
  ASSERT_TRUE(terminal.WaitUntil([](const std::string& s) { return Contains(s, "DRS.LST"); }, &screen)) << screen;
  EXPECT_TRUE(terminal.AlternateScreen()) << "the viewer draws over the menu's picture";
  EXPECT_FALSE(Contains(screen, kShellLine)) << screen;
  terminal.Press("q");
  ASSERT_TRUE(terminal.WaitUntil([&](const std::string& s) { return MenuWaiting(terminal, s); }, &screen)) << screen;
  terminal.Press("Escape");
  ASSERT_TRUE(terminal.WaitUntil([&](const std::string&) { return PathExists(tree_ / "finished"); }));
  ASSERT_TRUE(terminal.WaitUntil([](const std::string& s) { return Contains(s, "Thank you"); }, &screen)) << screen;
  EXPECT_FALSE(terminal.AlternateScreen());
  EXPECT_EQ(Row(screen, 1), kShellLine) << screen;
  EXPECT_EQ(Row(screen, 2), "Thank you for using Trovex!") << screen;
  EXPECT_EQ(Row(screen, 3), "") << screen;
  EXPECT_NE(Row(screen, 4), "") << screen;
  EXPECT_FALSE(Contains(screen, "Trovex  Ver. 1.0")) << "nothing else of the menu's picture: " << screen;
}

// An xterm SGR mouse report: the left button pressed at the cell and let go.
std::string Click(int column, int row) {
  const std::string place = std::to_string(column) + ";" + std::to_string(row);
  return "\x1B[<0;" + place + "M\x1B[<0;" + place + "m";
}

// With the mouse: a click on "Disk Stats" and on an entry of the pick, the
// wheel in the pick. The terminal reports the mouse only while the menu or
// the pick waits, not while a window waits for its key, nor after the end.
TEST_F(OnATerminal, TheMouseChoosesItemsAndEntersPickEntries) {
  TmuxScreen terminal(tree_.path(), RunLine("trovex"));
  ASSERT_TRUE(terminal.Started()) << terminal.StartErrors();
  std::string screen;
  auto menu = [&](const std::string& s) { return MenuWaiting(terminal, s); };
  ASSERT_TRUE(terminal.WaitUntil(menu, &screen)) << screen;
  EXPECT_TRUE(terminal.MouseReported());
  terminal.SendBytes(Click(45, 3));  // "Disk Stats", columns 43 to 52 of row 3
  ASSERT_TRUE(terminal.WaitUntil([](const std::string& s) { return Contains(s, "Press Any Key to Continue"); }, &screen))
      << screen;
  EXPECT_FALSE(terminal.MouseReported());
  terminal.Press("Enter");
  ASSERT_TRUE(terminal.WaitUntil([](const std::string& s) { return Contains(s, "**Subdirectories Available**"); }, &screen))
      << screen;
  terminal.Press("Enter");
  ASSERT_TRUE(terminal.WaitUntil(menu, &screen)) << screen;

  OpenThePick(terminal, screen);
  EXPECT_TRUE(terminal.MouseReported());
  // The pick's entries: "..", GAMES on row 11, LETTERS on row 12. Down a
  // row by the wheel and Enter: LETTERS; a click on "..": back; on GAMES: in.
  terminal.SendBytes("\x1B[<65;30;11M");
  terminal.Press("Enter");
  ASSERT_TRUE(terminal.WaitUntil([](const std::string& s) { return Contains(s, "\\W\\LETTERS"); }, &screen))
      << screen;
  terminal.SendBytes(Click(28, 11));
  ASSERT_TRUE(terminal.WaitUntil([](const std::string& s) { return Contains(s, "GAMES"); }, &screen)) << screen;
  terminal.SendBytes(Click(42, 11));
  ASSERT_TRUE(terminal.WaitUntil([](const std::string& s) { return Contains(s, "CHESS"); }, &screen)) << screen;
  LeaveThePick(terminal, "\\W\\GAMES", screen);
  terminal.Press("Escape");
  ASSERT_TRUE(terminal.WaitUntil([&](const std::string&) { return PathExists(tree_ / "finished"); }));
  EXPECT_FALSE(terminal.MouseReported());
}

// The parameters of every SGR sequence in a capture with attributes.
std::vector<int> SgrParameters(const std::string& capture) {
  std::vector<int> parameters;
  const std::regex sgr("\x1B\\[([0-9;]*)m");
  for (auto match = std::sregex_iterator(capture.begin(), capture.end(), sgr); match != std::sregex_iterator();
       ++match) {
    std::istringstream list((*match)[1].str());
    for (std::string parameter; std::getline(list, parameter, ';');) {
      if (!parameter.empty()) parameters.push_back(std::stoi(parameter));
    }
  }
  return parameters;
}

// A colour of its own: not 39 and 49, the terminal's default colours.
bool IsColour(int parameter) {
  return (parameter >= 30 && parameter <= 48 && parameter != 39) || (parameter >= 90 && parameter <= 107);
}

// NO_COLOR set and not empty: the menu without a single colour, its
// highlight in reverse video; set but empty, the colours as ever.
TEST_F(OnATerminal, NoColorDrawsTheMenuInMonochrome) {
  for (const auto& [setting, coloured] : {std::pair{"NO_COLOR=1", false}, std::pair{"NO_COLOR=", true}}) {
    SCOPED_TRACE(setting);
    TmuxScreen terminal(tree_.path(), RunLine(std::string(setting) + " trovex"));
    ASSERT_TRUE(terminal.Started()) << terminal.StartErrors();
    std::string screen;
    ASSERT_TRUE(terminal.WaitUntil([&](const std::string& s) { return MenuWaiting(terminal, s); }, &screen));
    const std::string capture = terminal.CaptureWithAttributes();
    const std::vector<int> parameters = SgrParameters(capture);
    EXPECT_EQ(std::any_of(parameters.begin(), parameters.end(), IsColour), coloured) << capture;
    if (!coloured) {
      EXPECT_NE(std::find(parameters.begin(), parameters.end(), 7), parameters.end()) << capture;
    }
  }
}

TEST(WithoutATerminal, TrovexSaysSoAndEndsWithOne) {
  auto result = testsupport::RunProgram({testsupport::BinPath("trovex")});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.errors, "");
  EXPECT_EQ(result.errors.find('\n'), result.errors.size() - 1) << result.errors;
  EXPECT_EQ(result.output, "");
}

TEST_F(OnATerminal, MissingToolsStopTheProgramBeforeTheMenu) {
  // A copy of trovex alone, with none of the tools beside it or along PATH.
  tree_.MakeDirectory("alone");
  fs::copy_file(testsupport::BinPath("trovex"), tree_ / "alone/trovex");
  const std::string line = "cd '" + tree_ / "W" + "' && PATH=/usr/bin:/bin '" + tree_ / "alone/trovex" + "' 2>'" +
                           tree_ / "errors" + "'; " + NoteFinished("$?");
  TmuxScreen terminal(tree_.path(), line);
  ASSERT_TRUE(terminal.Started()) << terminal.StartErrors();
  std::string screen;
  ASSERT_TRUE(terminal.WaitUntil([&](const std::string&) { return PathExists(tree_ / "finished"); }));
  EXPECT_EQ(testsupport::ReadFile(tree_ / "finished"), "0\n");
  ASSERT_TRUE(terminal.WaitUntil(
      [](const std::string& s) { return Contains(s, "are in your DOS path statement."); }, &screen))
      << screen;
  EXPECT_EQ(screen.substr(0, screen.find("\n\n")),
            "***Error*** Necessary files not found!\n"
            "Please make sure PKZIP.EXE, PKUNZIP.EXE and LIST.COM\n"
            "are in your DOS path statement.\n"
            "Not found: PKZIP.EXE, PKUNZIP.EXE and LIST.COM.");
  EXPECT_FALSE(Contains(screen, "Trovex  Ver. 1.0"));
}

}  // namespace
}  // namespace trovextest
