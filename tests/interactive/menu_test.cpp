// The main menu and its loop on the memory screen: look, keys, dispatch, the
// exit screen, and many passes.
#include <malloc.h>

#include <vector>

#include "interactive/main_menu.h"
#include "tests/interactive/trovex_screen.h"
#include "textui/core/screen_buffer.h"
#include "textui/widgets/window.h"

namespace trovextest {
namespace {

using textui::KeyCode;

// Runs RunMainLoop from the first menu to the exit screen, with the keys and looks queued
// beforehand. The loop draws the menu, takes keys that move the highlight or start an operation,
// and comes back to a fresh menu after each operation until Esc or Exit ends it. Keys meant for an
// operation's windows therefore stand in the same queue between the menu's own keys, and each
// script that gets a menu ends with a way out. The tests tell the highlighted item by its colour
// and the rest by the text on the screen.
constexpr std::string_view kRestoreHeader = "Which Sub-Directory do you wish to UNZIP?";

class MainMenu : public TrovexScreen {
 protected:
  // The item highlighted on row 3, told by its colour.
  std::string Highlighted() const {
    // Columns 2 to 75 lie inside the frame, whose sides are at 1 and 76. Blanks are left out, so
    // "Disk Stats" is returned as "DiskStats"; expected names must be written the same way.
    std::string name;
    for (int column = 2; column <= 75; ++column) {
      if (AttrAt(column, 3) == 0x1E && CharAt(column, 3) != U' ') name += static_cast<char>(CharAt(column, 3));
    }
    return name;
  }
  // Row 3 only has to hold some text, whatever it says. The window count shows that the menu was
  // closed before the loop returned.
  void ExpectExitScreen() const {
    EXPECT_EQ(Row(1), "Thank you for using Trovex!");
    EXPECT_EQ(Row(2), "");
    EXPECT_NE(Row(3), "");
    EXPECT_EQ(textui::OpenWindowCount(), 0);
  }
};

TEST_F(MainMenu, ShowsItsItemsHeaderHelpAndColours) {
  Expect([this] {
    EXPECT_EQ(Row(1), "ZIP a designated Sub-directory to a .DRS file.");
    EXPECT_EQ(AttrAt(1, 1), 0x0E);
    EXPECT_EQ(AttrAt(80, 1), 0x0E);
    EXPECT_EQ(CharAt(1, 2), U'╔');
    EXPECT_EQ(CharAt(76, 2), U'╗');
    EXPECT_EQ(CharAt(1, 4), U'╚');
    EXPECT_EQ(CharAt(76, 4), U'╝');
    EXPECT_EQ(CharAt(1, 3), U'║');
    EXPECT_EQ(AttrAt(1, 2), 0x0E);
    EXPECT_EQ(Text(31, 2, 16), "Trovex  Ver. 1.0");
    EXPECT_EQ(AttrAt(31, 2), 0x1E);
    EXPECT_EQ(Text(2, 3, 74), "   Trovex     UnTrovex    .DRS Viewer    Disk Stats    Change Dir   Exit  ");
    // Each item's name, its select letter in light cyan, the rest in cyan.
    struct Item {
      int column;
      std::string_view name;
      // The select position counts from 1: 5 in "UnTrovex" is the "o", at column 16 + 4 = 20.
      // Trovex is not in the table because it is highlighted at the start and has the highlight's
      // colour throughout.
      int select;
    } items[] = {{16, "UnTrovex", 5}, {28, ".DRS Viewer", 6}, {43, "Disk Stats", 1}, {57, "Change Dir", 1},
                 {70, "Exit", 1}};
    for (const auto& item : items) {
      for (int i = 0; i < static_cast<int>(item.name.size()); ++i) {
        textui::Attr want = i + 1 == item.select ? 0x0B : 0x03;
        EXPECT_EQ(AttrAt(item.column + i, 3), want) << item.name << " letter " << i + 1;
      }
    }
    EXPECT_EQ(Highlighted(), "Trovex");
    EXPECT_EQ(AttrAt(5, 3), 0x1E);
    EXPECT_EQ(AttrAt(40, 5), 0x78);  // the shadow
    EXPECT_EQ(AttrAt(77, 3), 0x78);
    EXPECT_EQ(Row(6), "");
  });
  Press(KeyCode::kEscape);
  EXPECT_EQ(trovex::RunMainLoop(), 0);
  ExpectExitScreen();
  EXPECT_TRUE(ScriptUsed());
}

TEST_F(MainMenu, EscExitAndTheExitLetterLeaveThroughTheExitScreen) {
  // The loop is run anew for each way and starts with the highlight on Trovex. End jumps to Exit,
  // and Left gets there by wrapping from the first item to the last.
  const std::vector<std::vector<textui::Key>> ways = {
      {textui::NamedKey(KeyCode::kEscape)},
      {textui::CharKey(U'e')},
      {textui::CharKey(U'E')},
      {textui::NamedKey(KeyCode::kEnd), textui::NamedKey(KeyCode::kEnter)},
      {textui::NamedKey(KeyCode::kLeft), textui::NamedKey(KeyCode::kEnter)},
      // Esc on another highlighted item still only leaves.
      {textui::NamedKey(KeyCode::kRight), textui::NamedKey(KeyCode::kEscape)},
  };
  for (size_t i = 0; i < ways.size(); ++i) {
    for (const auto& key : ways[i]) Press(key);
    EXPECT_EQ(trovex::RunMainLoop(), 0) << "way " << i;
    ExpectExitScreen();
    EXPECT_TRUE(ScriptUsed()) << "way " << i;
  }
}

TEST_F(MainMenu, ArrowsWrapAndHomeEndJump) {
  // There are six items, so five steps right from Trovex reach Exit and the sixth wraps to Trovex
  // again. The control characters 0x04 and 0x13 act as Right and Left: two of the first go over
  // UnTrovex to .DRS Viewer, and one of the second goes from Exit to Change Dir.
  struct Case {
    std::vector<textui::Key> keys;
    std::string highlighted;
    std::string help;
  } cases[] = {
      {{textui::NamedKey(KeyCode::kLeft)}, "Exit", "Exit to DOS."},
      {std::vector<textui::Key>(5, textui::NamedKey(KeyCode::kRight)), "Exit", "Exit to DOS."},
      {std::vector<textui::Key>(6, textui::NamedKey(KeyCode::kRight)), "Trovex",
       "ZIP a designated Sub-directory to a .DRS file."},
      {{textui::CharKey(0x04), textui::CharKey(0x04)}, ".DRSViewer", "View the Contents of a .DRS File."},
      {{textui::NamedKey(KeyCode::kEnd), textui::CharKey(0x13)}, "ChangeDir",
       "Change to a new working subdirectory."},
      {{textui::NamedKey(KeyCode::kEnd), textui::NamedKey(KeyCode::kHome)}, "Trovex",
       "ZIP a designated Sub-directory to a .DRS file."},
      {{textui::NamedKey(KeyCode::kRight), textui::NamedKey(KeyCode::kRight), textui::NamedKey(KeyCode::kRight)},
       "DiskStats", "Current Drive, Directory, and Bytes Available."},
  };
  for (const auto& c : cases) {
    for (const auto& key : c.keys) Press(key);
    // The help on row 1 must move together with the highlight, so both are read in the same look.
    Expect([this, &c] {
      EXPECT_EQ(Highlighted(), c.highlighted);
      EXPECT_EQ(Row(1), c.help);
    });
    Press(KeyCode::kEscape);
    EXPECT_EQ(trovex::RunMainLoop(), 0);
    EXPECT_TRUE(ScriptUsed()) << c.highlighted;
  }
}

TEST_F(MainMenu, KeysThatAreNoCommandChangeNothing) {
  std::string before;
  Expect([this, &before] {
    for (int row = 1; row <= 25; ++row) before += memory_->RowText(row) + "\n";
  });
  // Alt with a letter (Esc and the letter at once) is no Esc and no select
  // letter; Alt+Enter chooses nothing.
  for (textui::Key key : {textui::CharKey(U'x'), textui::CharKey(U'7'), textui::CharKey(U' '),
                          textui::NamedKey(KeyCode::kUp), textui::NamedKey(KeyCode::kDown),
                          textui::NamedKey(KeyCode::kF1), textui::Key{KeyCode::kChar, U't', textui::kAlt},
                          textui::Key{KeyCode::kChar, U'E', textui::kAlt}, textui::Key{KeyCode::kEnter, 0, textui::kAlt},
                          textui::Key{KeyCode::kRight, 0, textui::kCtrl}}) {
    Press(key);
  }
  Expect([this, &before] {
    std::string now;
    for (int row = 1; row <= 25; ++row) now += memory_->RowText(row) + "\n";
    EXPECT_EQ(now, before);
    EXPECT_EQ(Highlighted(), "Trovex");
  });
  Press(KeyCode::kEscape);
  EXPECT_EQ(trovex::RunMainLoop(), 0);
  EXPECT_TRUE(ScriptUsed());
}

TEST_F(MainMenu, SelectLettersStartTheirOperationAtOnceInEitherCase) {
  // No Enter is queued after the letter: the prompt has to open on the letter alone. "o" is the
  // fifth letter of UnTrovex, hence the restore header.
  for (char32_t letter : {U'o', U'O'}) {
    Press(letter);
    Expect([this] { ExpectFrame(15, 8, 65, 10, kRestoreHeader, 0x2F, 0x78); });
    Press(KeyCode::kEscape);  // leaves the prompt
    Press(KeyCode::kEscape);  // leaves the menu
    EXPECT_EQ(trovex::RunMainLoop(), 0);
    EXPECT_TRUE(ScriptUsed());
  }
}

// A click on "Disk Stats" opens its window, which a wheel step after the
// click does not close: only a key does.
TEST_F(MainMenu, AClickChoosesAnItemAndTheMouseClosesNoWindow) {
  Press(textui::Key{KeyCode::kMouseClick, 0, 0, textui::CursorPlace{45, 3}});
  Press(textui::Key{KeyCode::kWheelDown, 0, 0, textui::CursorPlace{45, 13}});
  Expect([this] {
    ExpectFrame(10, 11, 70, 16, "Disk Statistics", 0x5F, 0x5F);
    EXPECT_FALSE(memory_->MouseReported()) << "the terminal's own mouse while the window waits";
  });
  Press(KeyCode::kEnter);
  Expect([this] { ExpectFrame(5, 8, 75, 10, "**Subdirectories Available**", 0x1E, 0x1F); });
  Press(KeyCode::kEnter);
  Press(KeyCode::kEscape);
  EXPECT_EQ(trovex::RunMainLoop(), 0);
  EXPECT_TRUE(ScriptUsed());
}

// Alt+E in a prompt leaves the prompt open, and the E never reaches the menu.
TEST_F(MainMenu, AltLetterInAPromptNeitherLeavesItNorReachesTheMenu) {
  Press(U'o');
  Press(textui::Key{KeyCode::kChar, U'e', textui::kAlt});
  Expect([this] {
    ExpectFrame(15, 8, 65, 10, kRestoreHeader, 0x2F, 0x78);
    EXPECT_EQ(Text(43, 9, 8), "        ") << "the field as it was";
  });
  Press(KeyCode::kEscape);  // leaves the prompt
  Expect([this] {
    EXPECT_EQ(textui::OpenWindowCount(), 0);
    EXPECT_EQ(Highlighted(), "Trovex");
  });
  Press(KeyCode::kEscape);  // leaves the menu
  EXPECT_EQ(trovex::RunMainLoop(), 0);
  EXPECT_TRUE(ScriptUsed());
}

// The result line of a shrink stands on row 24 while the cursor stays
// top-left, so the next operation's listing starts on row 12 whole; the
// line goes when that operation starts.
TEST_F(MainMenu, ResultLineStaysOutOfTheNextListingAndGoesWhenItStarts) {
  tree_.WriteFile("GAMES/README.TXT", "read me\r\n");
  Press(U't');
  Enter(U"GAMES");
  Expect([this] {
    EXPECT_EQ(Row(24).rfind("GAMES: 1 file", 0), 0u) << Row(24);
    EXPECT_EQ(textui::TheScreen().cursorColumn, 1);
    EXPECT_EQ(textui::TheScreen().cursorRow, 1);
  });
  Press(U'o');
  Expect([this] {
    ExpectFrame(15, 8, 65, 10, kRestoreHeader, 0x2F, 0x78);
    EXPECT_EQ(Row(12), " Volume in drive C has no label");
    EXPECT_NE(Row(15).find("[GAMES]"), std::string::npos) << Row(15);
    EXPECT_EQ(Row(24).find("GAMES:"), std::string::npos) << Row(24);
  });
  Press(KeyCode::kEscape);  // leaves the prompt
  Expect([this] { EXPECT_EQ(Row(24), ""); });
  Press(KeyCode::kEscape);  // leaves the menu
  EXPECT_EQ(trovex::RunMainLoop(), 0);
  EXPECT_TRUE(ScriptUsed());
}

TEST_F(MainMenu, AfterAnOperationTheMenuIsFreshWithTheHighlightOnTrovex) {
  // Three steps right pass UnTrovex and .DRS Viewer. The highlight must then return to Trovex
  // rather than stay on the item just used.
  for (int i = 0; i < 3; ++i) Press(KeyCode::kRight);  // "Disk Stats"
  Press(KeyCode::kEnter);
  Press(U' ');  // the statistics window
  Press(U' ');  // the subdirectories notice
  Expect([this] {
    EXPECT_EQ(Highlighted(), "Trovex");
    EXPECT_EQ(Row(1), "ZIP a designated Sub-directory to a .DRS file.");
    EXPECT_EQ(Row(12), "");  // the listing is gone with the cleared screen
    EXPECT_EQ(textui::OpenWindowCount(), 0);
  });
  Press(KeyCode::kEscape);
  EXPECT_EQ(trovex::RunMainLoop(), 0);
  EXPECT_TRUE(ScriptUsed());
}

TEST_F(MainMenu, HundredsOfPassesKeepMemoryAndScreenSteady) {
  constexpr int kPasses = 300;
  std::string firstScreen;
  size_t heapAtStart = 0;
  size_t heapAtEnd = 0;
  auto screen = [this] {
    std::string all;
    for (int row = 1; row <= 25; ++row) all += memory_->RowText(row) + "\n";
    return all;
  };
  for (int pass = 0; pass < kPasses; ++pass) {
    // Measured at the menu after 20 full passes, so that memory taken once and kept by the early
    // passes doesn't count as growth. The heap is read before the screen's text is built, which
    // would add to it.
    if (pass == 20) Expect([&] { heapAtStart = mallinfo2().uordblks; firstScreen = screen(); });
    // Esc at once leaves the working directory as it was, so each pass ends in the state it began
    // in and the screens can be compared.
    Press(U'c');                  // "Change Dir": instructions,
    Press(U' ');
    Press(KeyCode::kEscape);      // the pick at once,
    Press(U' ');                  // the status window
  }
  Expect([&] {
    heapAtEnd = mallinfo2().uordblks;
    EXPECT_EQ(screen(), firstScreen);
    EXPECT_EQ(textui::OpenWindowCount(), 0);
  });
  Press(KeyCode::kEscape);
  EXPECT_EQ(trovex::RunMainLoop(), 0);
  EXPECT_TRUE(ScriptUsed());
  // The bound covers the 280 passes between the two measurements: 65536 / 280 is about 234 bytes,
  // so a steady loss of 235 bytes a pass already fails.
  EXPECT_LT(heapAtEnd, heapAtStart + 64 * 1024) << "the heap grew from pass to pass";
}

TEST_F(MainMenu, MenuThatCannotBeBuiltEndsTheProgramWithAMessage) {
  memory_->FailNextAllocation();
  // Without a menu there is nothing to wait for: the loop returns 1 instead of 0 without reading a
  // key, and the message stays on the screen.
  EXPECT_EQ(trovex::RunMainLoop(), 1);
  EXPECT_EQ(Row(1), "Trovex: not enough memory to build the main menu.");
  EXPECT_EQ(memory_->KeyWaits(), 0);
}

}  // namespace
}  // namespace trovextest
