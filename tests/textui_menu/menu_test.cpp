// The bar menu with a made-up bar of six items: its look, its keys, and
// what it puts back.
#include "textui/widgets/menu.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "tests/textui/memory_screen.h"

namespace {

using textui::Key;
using textui::KeyCode;
using textui::NamedKey;
using textuitest::Picture;

// The drawing checks repeat these numbers by hand: 0x0E for the frame and the help row, 0x1E for
// the header and the highlight, 0x03 for the body, 0x0B for select letters, 0x78 for the shadow. A
// colour changed here has to change there as well.
const textui::MenuColours kColours{0x0E, 0x1E, 0x03, 0x1E, 0x0B, 0x0E, 0x19, 0x78};

// display is the item's offset from the panel's left column, select is the position of its select
// letter counted from 1, and key is what a choice returns. Unearth with select 5 answers to "r";
// Soil Viewer with 6 answers to "V", since the blank counts too.
struct ItemData {
  const char* name;
  int display, select;
  int key;
  const char* help;
};
// The keys don't follow the order on the bar: Quit stands last but has key 4, while Water and
// Greenhouse have 5 and 6. A test that mixed up position and key would therefore fail.
const ItemData kItems[] = {
    {"Plant", 4, 1, 1, "Put a new seed in the ground."},
    {"Unearth", 15, 5, 2, "Take a plant back out of the ground."},
    {"Soil Viewer", 27, 6, 3, "Look at what the ground holds."},
    {"Water", 42, 1, 5, "Water every bed once."},
    {"Greenhouse", 56, 1, 6, "Move to another bed."},
    {"Quit", 69, 1, 4, "Leave the garden."},
};
// Screen column of each name when the bar's left is 1: left + display, so Plant with display 4
// starts in column 5. Keep these in step with kItems; they hold for no other left.
const int kItemColumns[] = {5, 16, 28, 43, 57, 70};

// The bar, with a help row above it, at the given corner and width.
textui::MenuPtr BuildBar(int left = 1, int top = 2, int width = 76) {
  // The order matters to a caller: the panel is added first, then its effects, width and items,
  // and EndMenuPanel closes it before anything is chosen. A null menu goes back as it is, for the
  // test to check.
  textui::MenuPtr menu = textui::CreateMenu();
  if (!menu) return menu;
  // EXPECT rather than ASSERT, because a fatal assertion returns void and can't stand in a
  // function that returns a value.
  EXPECT_TRUE(textui::AddMenuPanel(*menu, left, top, 1, textui::MenuOrientation::kHorizontal, U"╔╚╗╝═║", kColours,
                                   "Garden  Ver. 2.3"));
  textui::SetPanelEffects(*menu, true, true, false);
  textui::SetPanelWidth(*menu, width);
  for (const ItemData& item : kItems) {
    EXPECT_TRUE(textui::AddMenuItem(*menu, item.name, item.display, item.select, item.key, item.help));
  }
  EXPECT_TRUE(textui::EndMenuPanel(*menu));
  textui::ResetMenuSelection(*menu);
  textui::SetMenuGrowDelay(*menu, 10);
  return menu;
}

// Fills text up to the 80 columns of a row, so a comparison also proves that nothing is left
// behind it. The text must not be longer than 80 characters, as the unsigned subtraction would
// wrap to a huge count.
std::string Padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

// Plays a list of keys to the menu and keeps count of how many were read, which lets a test tell a
// choice that ended too early from one that used its whole script.
class MenuTest : public textuitest::MemoryScreenTest {
 protected:
  // Runs one choice; the screen as it was at the first key wait goes to *seen.
  std::int32_t Choose(textui::Menu& menu, const std::vector<Key>& keys, Picture* seen = nullptr) {
    bool first = true;
    // The source holds references to this call's locals and arguments, so it is good for this one
    // choice only; each further choice installs its own.
    memory->SetKeySource([&](textui::MemoryBackend& memory) {
      // Taken before the first key is handed over, so it shows the menu as drawn and not yet
      // touched by a key.
      if (first && seen != nullptr) *seen = textuitest::TakePicture(memory);
      if (first) cursorVisibleWhileWaiting_ = memory.CursorVisible();
      first = false;
      if (next_ < keys.size()) return keys[next_++];
      ADD_FAILURE() << "the menu asked for more keys than scripted";
      // Esc ends the choice, so a menu that reads too much fails the test instead of waiting for
      // ever.
      return NamedKey(KeyCode::kEscape);
    });
    // Starts the script from its first key, also when a test makes a second choice with the same
    // fixture.
    next_ = 0;
    return textui::ChooseFromMenu(menu);
  }

  std::size_t next_ = 0;
  // Starts as true so that the check for a hidden cursor fails if no key wait ever happened.
  bool cursorVisibleWhileWaiting_ = true;
};

TEST_F(MenuTest, BarLooksAsDrawn) {
  // A patterned background makes it visible whether a cell was recoloured, overwritten or left
  // alone; on a blank screen a shadow that wiped characters would go unnoticed.
  FillWithPattern();
  const Picture before = textuitest::TakePicture(*memory);
  textui::MenuPtr menu = BuildBar();
  ASSERT_TRUE(menu);
  Picture seen{};
  Choose(*menu, {NamedKey(KeyCode::kEscape)}, &seen);
  auto at = [&](int column, int row) { return seen.At(column, row); };

  // Help row: the first item's help, padded, in the help colour.
  for (int column = 1; column <= 80; ++column) EXPECT_EQ(at(column, 1).attr, 0x0E) << column;
  EXPECT_EQ(memory->RowText(1), Padded("Put a new seed in the ground."));

  // Frame and header.
  const std::string header = "Garden  Ver. 2.3";
  // The header is centred on the 76 columns: it has 16 characters, so it starts at 1 + 60 / 2 = 31
  // and ends in column 46.
  const int headerColumn = 1 + (76 - static_cast<int>(header.size())) / 2;
  struct Corner { int column, row; char32_t ch; };
  for (const Corner& c : {Corner{1, 2, U'╔'}, Corner{76, 2, U'╗'}, Corner{1, 4, U'╚'}, Corner{76, 4, U'╝'},
                          Corner{1, 3, U'║'}, Corner{76, 3, U'║'}, Corner{2, 2, U'═'}, Corner{75, 4, U'═'}}) {
    EXPECT_EQ(at(c.column, c.row).ch, c.ch) << c.column << "," << c.row;
    EXPECT_EQ(at(c.column, c.row).attr, 0x0E) << c.column << "," << c.row;
  }
  for (int i = 0; i < static_cast<int>(header.size()); ++i) {
    EXPECT_EQ(at(headerColumn + i, 2).ch, static_cast<char32_t>(header[i])) << i;
    EXPECT_EQ(at(headerColumn + i, 2).attr, 0x1E) << i;
  }
  // The frame's line must go on right beside the header, in columns 30 and 47, with no blank on
  // either side.
  EXPECT_EQ(at(headerColumn - 1, 2).ch, U'═');
  EXPECT_EQ(at(headerColumn + static_cast<int>(header.size()), 2).ch, U'═');

  // Items: the first highlighted whole, the others in the body colour with
  // their select letter picked out; blanks between them in the body colour.
  std::vector<bool> itemCell(81, false);
  for (int i = 0; i < 6; ++i) {
    const std::string name = kItems[i].name;
    for (int k = 0; k < static_cast<int>(name.size()); ++k) {
      const int column = kItemColumns[i] + k;
      itemCell[column] = true;
      // k counts from 0 and select from 1, hence k + 1: for Unearth the letter at k = 4 is the
      // "r". The highlighted item doesn't pick out its letter.
      const textui::Attr expected = i == 0 ? 0x1E : (k + 1 == kItems[i].select ? 0x0B : 0x03);
      EXPECT_EQ(at(column, 3).ch, static_cast<char32_t>(name[k])) << name << " " << k;
      EXPECT_EQ(at(column, 3).attr, expected) << name << " " << k;
    }
  }
  // Columns 1 and 76 belong to the frame, so the body runs from 2 to 75.
  for (int column = 2; column <= 75; ++column) {
    if (itemCell[column]) continue;
    EXPECT_EQ(at(column, 3).ch, U' ') << column;
    EXPECT_EQ(at(column, 3).attr, 0x03) << column;
  }

  // Shadow: recoloured, characters kept; the cells just beyond it untouched.
  auto shadowed = [&](int column, int row) {
    EXPECT_EQ(at(column, row).ch, before.At(column, row).ch) << column << "," << row;
    EXPECT_EQ(at(column, row).attr, 0x78) << column << "," << row;
  };
  auto untouched = [&](int column, int row) {
    EXPECT_EQ(at(column, row).ch, before.At(column, row).ch) << column << "," << row;
    EXPECT_EQ(at(column, row).attr, before.At(column, row).attr) << column << "," << row;
  };
  // The shadow is the frame's rectangle moved two columns right and one row down: a frame on
  // columns 1 to 76 and rows 2 to 4 shades columns 3 to 78 of row 5, and columns 77 and 78 of rows
  // 3 and 4.
  for (int column = 3; column <= 78; ++column) shadowed(column, 5);
  for (int row = 3; row <= 4; ++row) {
    shadowed(77, row);
    shadowed(78, row);
    untouched(79, row);
  }
  // Beside the frame's top row and under its first two columns there is no shadow, because of that
  // same shift.
  untouched(77, 2);
  untouched(1, 5);
  untouched(2, 5);
  untouched(79, 5);
  for (int column = 1; column <= 80; ++column) untouched(column, 6);

  EXPECT_FALSE(cursorVisibleWhileWaiting_);
  // The cursor hidden for the wait must be back once the choice has ended.
  EXPECT_TRUE(memory->CursorVisible());
}

TEST_F(MenuTest, MovedHighlightRedrawsBothItemsAndTheHelpRow) {
  textui::MenuPtr menu = BuildBar();
  // Esc still returns the key of the highlighted item, here 2 for Unearth; only the command tells
  // it from a real choice.
  ASSERT_EQ(Choose(*menu, {NamedKey(KeyCode::kRight), NamedKey(KeyCode::kEscape)}), 2);
  EXPECT_EQ(memory->RowText(1), Padded("Take a plant back out of the ground."));
  for (int column = 16; column <= 22; ++column) EXPECT_EQ(memory->CellAt(column, 3).attr, 0x1E) << column;
  // Plant has to lose the whole highlight and get its select letter colour back on the "P", with
  // the body colour on the rest.
  EXPECT_EQ(memory->CellAt(5, 3).attr, 0x0B);
  for (int column = 6; column <= 9; ++column) EXPECT_EQ(memory->CellAt(column, 3).attr, 0x03) << column;
  // The menu stays on the screen and the next choice goes on from the highlight.
  EXPECT_EQ(Choose(*menu, {NamedKey(KeyCode::kEnter)}), 2);
  EXPECT_EQ(textui::LastMenuCommand(), textui::kMenuSelected);
}

// key is the expected return value, an item's key and not its position. command is 9 when an item
// was chosen by Enter, select letter or click, and 8 when the choice ended with Esc.
struct KeyCase {
  const char* what;
  std::vector<Key> keys;
  std::int32_t key;
  int command;
};

Key Ch(char32_t ch) { return textui::CharKey(ch); }
Key Named(KeyCode code) { return NamedKey(code); }
// Builds a mouse key with no character and no modifiers; column and row are screen places counted
// from 1.
Key Mouse(KeyCode code, int column, int row) { return Key{code, 0, 0, textui::CursorPlace{column, row}}; }
const Key kEsc = NamedKey(KeyCode::kEscape);
const Key kEnter = NamedKey(KeyCode::kEnter);

class MenuKeyTest : public MenuTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(MenuKeyTest, EndsWithTheHighlightedKeyAndCommand) {
  const KeyCase& c = GetParam();
  // A new menu for each case, so every script starts with the highlight on Plant.
  textui::MenuPtr menu = BuildBar();
  EXPECT_EQ(Choose(*menu, c.keys), c.key) << c.what;
  EXPECT_EQ(textui::LastMenuCommand(), c.command) << c.what;
  // Catches a key that ends the choice too soon: if the "Q" after Ctrl-Q counted as a select
  // letter, the Esc behind it would stay unread.
  EXPECT_EQ(next_, c.keys.size()) << c.what << ": keys left unread";
}

// Cases for keys that do nothing end with Esc and expect key 1, which proves the highlight never
// left Plant. Ctrl-S twice gives 6: the first wraps to Quit, the second steps back to Greenhouse.
// For the clicks, Soil Viewer covers columns 28 to 38 and Water starts at 43, so column 42 is a
// gap.
INSTANTIATE_TEST_SUITE_P(
    Bar, MenuKeyTest,
    ::testing::Values(
        KeyCase{"Enter on the first item", {kEnter}, 1, 9},
        KeyCase{"Right", {Named(KeyCode::kRight), kEnter}, 2, 9},
        KeyCase{"Left wraps to the last item", {Named(KeyCode::kLeft), kEnter}, 4, 9},
        KeyCase{"Right wraps from the last item", {Named(KeyCode::kEnd), Named(KeyCode::kRight), kEnter}, 1, 9},
        KeyCase{"Ctrl-D moves right", {Ch(0x04), Ch(0x04), kEnter}, 3, 9},
        KeyCase{"Ctrl-S wraps left", {Ch(0x13), Ch(0x13), kEnter}, 6, 9},
        KeyCase{"End", {Named(KeyCode::kEnd), kEsc}, 4, 8},
        KeyCase{"Home", {Named(KeyCode::kEnd), Named(KeyCode::kHome), kEsc}, 1, 8},
        KeyCase{"Ctrl-Q C", {Ch(0x11), Ch(U'C'), kEsc}, 4, 8},
        KeyCase{"Ctrl-Q c", {Ch(0x11), Ch(U'c'), kEsc}, 4, 8},
        KeyCase{"Ctrl-Q Ctrl-C", {Ch(0x11), Ch(0x03), kEsc}, 4, 8},
        KeyCase{"Ctrl-Q R", {Named(KeyCode::kEnd), Ch(0x11), Ch(U'R'), kEsc}, 1, 8},
        KeyCase{"Ctrl-Q r", {Named(KeyCode::kEnd), Ch(0x11), Ch(U'r'), kEsc}, 1, 8},
        KeyCase{"Ctrl-Q Ctrl-R", {Named(KeyCode::kEnd), Ch(0x11), Ch(0x12), kEsc}, 1, 8},
        KeyCase{"the key after Ctrl-Q is not a select letter", {Ch(0x11), Ch(U'Q'), kEsc}, 1, 8},
        KeyCase{"select letter r", {Ch(U'r')}, 2, 9},
        KeyCase{"select letter R", {Ch(U'R')}, 2, 9},
        KeyCase{"select letter v", {Ch(U'v')}, 3, 9},
        KeyCase{"select letter W", {Ch(U'W')}, 5, 9},
        KeyCase{"select letter g", {Ch(U'g')}, 6, 9},
        KeyCase{"select letter q", {Ch(U'q')}, 4, 9},
        KeyCase{"select letter P from elsewhere", {Named(KeyCode::kEnd), Ch(U'p')}, 1, 9},
        KeyCase{"Esc returns the highlighted key", {Named(KeyCode::kRight), Named(KeyCode::kRight), kEsc}, 3, 8},
        KeyCase{"Up does nothing", {Named(KeyCode::kUp), kEsc}, 1, 8},
        KeyCase{"Down does nothing", {Named(KeyCode::kDown), kEsc}, 1, 8},
        KeyCase{"F1 does nothing", {Named(KeyCode::kF1), kEsc}, 1, 8},
        KeyCase{"Ctrl-E does nothing", {Ch(0x05), kEsc}, 1, 8},
        KeyCase{"Ctrl-W does nothing", {Ch(0x17), kEsc}, 1, 8},
        KeyCase{"Ctrl-X does nothing", {Ch(0x18), kEsc}, 1, 8},
        KeyCase{"Ctrl-Z does nothing", {Ch(0x1A), kEsc}, 1, 8},
        KeyCase{"Ctrl-P is no select letter", {Ch(0x10), kEsc}, 1, 8},
        KeyCase{"x is no select letter", {Ch(U'x'), kEsc}, 1, 8},
        KeyCase{"a digit does nothing", {Ch(U'1'), kEsc}, 1, 8},
        KeyCase{"the space bar does nothing", {Ch(U' '), kEsc}, 1, 8},
        KeyCase{"PgDn does nothing", {Named(KeyCode::kPageDown), kEsc}, 1, 8},
        // Keys with modifiers are keys of their own, not the ones the bar binds.
        KeyCase{"Ctrl+Right does not move like Right", {Key{KeyCode::kRight, 0, textui::kCtrl}, kEsc}, 1, 8},
        KeyCase{"Shift+Left does not move like Left", {Key{KeyCode::kLeft, 0, textui::kShift}, kEsc}, 1, 8},
        KeyCase{"Ctrl+End does not move like End", {Key{KeyCode::kEnd, 0, textui::kCtrl}, kEsc}, 1, 8},
        // A click on an item's name, first letter to last, chooses it.
        KeyCase{"a click on an item chooses it", {Mouse(KeyCode::kMouseClick, 43, 3)}, 5, 9},
        KeyCase{"a click on an item's last letter", {Mouse(KeyCode::kMouseClick, 38, 3)}, 3, 9},
        KeyCase{"a click between items does nothing", {Mouse(KeyCode::kMouseClick, 42, 3), kEsc}, 1, 8},
        KeyCase{"a click above an item does nothing", {Mouse(KeyCode::kMouseClick, 43, 2), kEsc}, 1, 8},
        KeyCase{"the wheel does nothing", {Mouse(KeyCode::kWheelDown, 43, 3), kEsc}, 1, 8}),
    [](const ::testing::TestParamInfo<KeyCase>& info) {
      // Test names may hold only letters, digits and underscores, so everything else becomes "_".
      // Two descriptions that differ only in punctuation would clash.
      std::string name;
      for (const char* p = info.param.what; *p != '\0'; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

// The terminal reports the mouse while the bar waits for a choice, and no
// longer once it is made; a click after Ctrl-Q is no second key.
TEST_F(MenuTest, TheMouseIsReportedWhileTheBarWaits) {
  textui::MenuPtr menu = BuildBar();
  std::vector<bool> reported;
  // The click lands on Water and would choose key 5 by itself. Between Ctrl-Q and "C" it must be
  // passed over without ending the wait for the second key, so "C" still moves to Quit and Esc
  // returns 4.
  const std::vector<Key> keys = {Ch(0x11), Mouse(KeyCode::kMouseClick, 43, 3), Ch(U'C'), kEsc};
  std::size_t next = 0;
  memory->SetKeySource([&](textui::MemoryBackend& shown) {
    reported.push_back(shown.MouseReported());
    return keys[next++];
  });
  EXPECT_FALSE(memory->MouseReported());
  EXPECT_EQ(textui::ChooseFromMenu(*menu), 4) << "Ctrl-Q C went to the last item";
  EXPECT_EQ(next, keys.size());
  // One entry for each key wait, all true, so reporting must not lapse between keys either.
  EXPECT_EQ(reported, std::vector<bool>(keys.size(), true));
  EXPECT_FALSE(memory->MouseReported());
}

struct Placement {
  const char* what;
  int left, top, width;
};

class MenuRemoveTest : public MenuTest, public ::testing::WithParamInterface<Placement> {};

TEST_P(MenuRemoveTest, RemoveMenuPutsBackEveryCellAndReleaseLeavesTheScreen) {
  const Placement& p = GetParam();
  FillWithPattern();
  const Picture before = textuitest::TakePicture(*memory);
  textui::MenuPtr menu = BuildBar(p.left, p.top, p.width);
  Choose(*menu, {kEsc});
  const Picture shown = textuitest::TakePicture(*memory);
  // Makes sure the menu really changed the screen; otherwise the comparison after RemoveMenu would
  // prove nothing.
  EXPECT_NE(textuitest::FirstDifference(before, shown), "");
  textui::RemoveMenu(*menu);
  EXPECT_EQ(textuitest::FirstDifference(before, textuitest::TakePicture(*memory)), "") << p.what;
  textui::ReleaseMenu(menu);
  // ReleaseMenu also clears the caller's pointer.
  EXPECT_FALSE(menu);

  // Released while on the screen: the picture stays as it is.
  textui::MenuPtr second = BuildBar(p.left, p.top, p.width);
  Choose(*second, {kEsc});
  const Picture onScreen = textuitest::TakePicture(*memory);
  textui::ReleaseMenu(second);
  // Brings out any drawing still pending, so a release that quietly restored cells would show up
  // in the comparison.
  textui::Refresh();
  EXPECT_EQ(textuitest::FirstDifference(onScreen, textuitest::TakePicture(*memory)), "") << p.what;
}

// At left 5, top 23 and width 76 the frame fills columns 5 to 80 and rows 23 to 25, so it just
// fits. The index serves as the test name because the descriptions contain blanks.
INSTANTIATE_TEST_SUITE_P(Placements, MenuRemoveTest,
                         ::testing::Values(Placement{"under the help row", 1, 2, 76},
                                           // The shadow would fall past the right and bottom edges.
                                           Placement{"at the screen's corner", 5, 23, 76}),
                         [](const ::testing::TestParamInfo<Placement>& info) { return std::to_string(info.index); });

TEST_F(MenuTest, HeaderLongerThanTheWindowIsCutToItsWidth) {
  textui::MenuPtr menu = textui::CreateMenu();
  ASSERT_TRUE(textui::AddMenuPanel(*menu, 3, 5, 0, textui::MenuOrientation::kHorizontal, U"╔╚╗╝═║", kColours,
                                   "A header far wider than the ten columns"));
  textui::SetPanelWidth(*menu, 10);
  ASSERT_TRUE(textui::AddMenuItem(*menu, "Go", 2, 1, 7, ""));
  ASSERT_TRUE(textui::EndMenuPanel(*menu));
  // Filled after the menu is built but before it is shown, so the picture holds the background the
  // choice will draw over.
  FillWithPattern();
  const Picture before = textuitest::TakePicture(*memory);
  EXPECT_EQ(Choose(*menu, {kEnter}), 7);
  // The window covers columns 3 to 12. substr counts from 0, so offset 2 is column 3, and the ten
  // characters of "A header f" take the whole top row, corners included.
  EXPECT_EQ(memory->RowText(5).substr(2, 10), "A header f");
  EXPECT_EQ(memory->CellAt(13, 5).ch, before.At(13, 5).ch);
}

// In a vertical panel display counts rows, not columns. The script runs from item 1: Right is
// ignored, Up wraps to 3, the first Ctrl-X wraps to 1 and the second reaches 2, which Esc returns.
// Select position 5 is the digit in "Item2".
TEST_F(MenuTest, VerticalPanelStacksItemsAndMovesWithUpAndDown) {
  textui::MenuPtr menu = textui::CreateMenu();
  ASSERT_TRUE(textui::AddMenuPanel(*menu, 10, 5, 0, textui::MenuOrientation::kVertical, U"╔╚╗╝═║", kColours, ""));
  for (int i = 1; i <= 3; ++i) {
    ASSERT_TRUE(textui::AddMenuItem(*menu, "Item" + std::to_string(i), i, 5, i, ""));
  }
  ASSERT_TRUE(textui::EndMenuPanel(*menu));
  // Left and Right do nothing here; Up wraps to the last item, Ctrl-X goes down.
  EXPECT_EQ(Choose(*menu, {Named(KeyCode::kRight), Named(KeyCode::kUp), Ch(0x18), Ch(0x18), kEsc}), 2);
  // Item n stands on row 5 + n, right of the frame column 10.
  EXPECT_EQ(memory->CellAt(10, 7).ch, U'║');
  EXPECT_EQ(memory->CellAt(15, 7).ch, U'2');
  EXPECT_EQ(memory->CellAt(11, 7).attr, 0x1E);
  EXPECT_EQ(memory->CellAt(15, 8).ch, U'3');
  EXPECT_EQ(memory->CellAt(15, 8).attr, 0x0B);
  // Three items on rows 6 to 8 put the bottom frame on row 9.
  EXPECT_EQ(memory->CellAt(10, 9).ch, U'╚');
  // The highlight is still on item 2 from the choice before; the typed digit chooses item 3
  // directly, without Enter.
  EXPECT_EQ(Choose(*menu, {Ch(U'3')}), 3);
  EXPECT_EQ(textui::LastMenuCommand(), textui::kMenuSelected);
}

// Which step of building or showing the menu finds memory short.
enum class FailAt { kCreate, kPanel, kItem, kDraw };

class MenuMemoryTest : public MenuTest, public ::testing::WithParamInterface<FailAt> {};

// The failure is armed right before the step under test, and the steps ahead of it must succeed. A
// failed step ends the test early, so only kDraw gets as far as showing the menu.
TEST_P(MenuMemoryTest, ShortMemoryIsReportedAndNothingIsDrawn) {
  FillWithPattern();
  const Picture before = textuitest::TakePicture(*memory);
  const FailAt failAt = GetParam();
  if (failAt == FailAt::kCreate) memory->FailNextAllocation();
  textui::MenuPtr menu = textui::CreateMenu();
  if (failAt == FailAt::kCreate) {
    EXPECT_FALSE(menu);
    return;
  }
  ASSERT_TRUE(menu);
  if (failAt == FailAt::kPanel) memory->FailNextAllocation();
  const bool panel = textui::AddMenuPanel(*menu, 1, 2, 1, textui::MenuOrientation::kHorizontal, U"╔╚╗╝═║",
                                          kColours, "Garden  Ver. 2.3");
  // One comparison serves all cases: the panel must fail in the kPanel case and succeed in the
  // others.
  EXPECT_EQ(panel, failAt != FailAt::kPanel);
  if (!panel) return;
  textui::SetPanelWidth(*menu, 76);
  if (failAt == FailAt::kItem) memory->FailNextAllocation();
  EXPECT_EQ(textui::AddMenuItem(*menu, "Plant", 4, 1, 1, "help"), failAt != FailAt::kItem);
  if (failAt == FailAt::kItem) return;
  ASSERT_TRUE(textui::EndMenuPanel(*menu));
  // A menu that can't save what it covers ends the choice as escaped at
  // once, so a caller's loop ends instead of spinning.
  memory->FailNextAllocation();
  textui::ChooseFromMenu(*menu);
  EXPECT_EQ(textui::LastMenuCommand(), textui::kMenuEscaped);
  // No key may be asked for, since the user would be answering a menu that isn't on the screen.
  EXPECT_EQ(memory->KeyWaits(), 0);
  textui::Refresh();
  EXPECT_EQ(textuitest::FirstDifference(before, textuitest::TakePicture(*memory)), "");
  // Removing a menu that was never drawn has nothing to put back and must leave the screen alone.
  textui::RemoveMenu(*menu);
  EXPECT_EQ(textuitest::FirstDifference(before, textuitest::TakePicture(*memory)), "");
}

INSTANTIATE_TEST_SUITE_P(Steps, MenuMemoryTest,
                         ::testing::Values(FailAt::kCreate, FailAt::kPanel, FailAt::kItem, FailAt::kDraw));

}  // namespace
