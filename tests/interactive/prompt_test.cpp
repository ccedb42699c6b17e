// The prompt windows of the archive, restore and view operations, and the
// ways out before anything is touched.
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "host/dos_path.h"
#include "interactive/operations.h"
#include "tests/interactive/trovex_screen.h"
#include "textui/core/screen_buffer.h"
#include "textui/widgets/window.h"

namespace trovextest {
namespace {

using textui::KeyCode;

// Puts the three operations that ask for a name through the same checks, with one table row for
// each prompt window. A test queues what the window should show and which keys answer it, calls
// the operation through the row's pointer, and then compares the tree, the working directory and
// the count of open windows with what they were before. Each operation has to leave all three
// unchanged, since the next one starts from there.
struct PromptCase {
  const char* what;
  // A plain function pointer: lambdas without captures convert to it, so they can stand in the
  // table beside a function's own name.
  void (*operation)();
  int x1, x2;
  std::string_view header;
  std::string_view prompt;
  int fieldColumn;  // screen column where the name field begins
};

// The field begins right after the prompt, which starts 3 columns from the frame's left side: 20 +
// 3 + 20 = 43 for archive, 15 + 3 + 25 = 43 for restore and 20 + 3 + 16 = 39 for view. A changed
// prompt text or frame changes this column too.
const PromptCase kPrompts[] = {
    {"archive", [] { trovex::ArchiveSubdirectory(); }, 20, 60, "Which Sub-Directory do you wish to ZIP?",
     "Sub-Directory Name: ", 43},
    {"restore", [] { trovex::RestoreSubdirectory(); }, 15, 65, "Which Sub-Directory do you wish to UNZIP?",
     "     Sub-Directory Name: ", 43},
    {"view", trovex::ViewArchive, 20, 60, "Which .DRS File do you wish to View?", ".DRS File Name: ", 39},
};

class Prompts : public TrovexScreen {
 protected:
  void SetUp() override {
    TrovexScreen::SetUp();
    tree_.WriteFile("GAMES/README.TXT", "read me\r\n");
    tree_.WriteFile("NOTES.TXT", "a file, no directory\r\n");
    tree_.MakeDirectory("LETTERS");
  }
  void ExpectPrompt(const PromptCase& c) {
    ExpectFrame(c.x1, 8, c.x2, 10, c.header, 0x2F, 0x78);
    EXPECT_EQ(Text(c.x1 + 3, 9, static_cast<int>(c.prompt.size())), c.prompt) << c.what;
    EXPECT_EQ(AttrAt(c.x1 + 3, 9), 0x2F) << c.what;
    // The cells on both sides of the field's first edge pin down where it begins; the last cell
    // inside the frame shows that it ends before the window does.
    EXPECT_EQ(AttrAt(c.fieldColumn - 1, 9), 0x2F) << c.what;
    EXPECT_EQ(AttrAt(c.fieldColumn, 9), 0x78) << c.what;
    EXPECT_EQ(AttrAt(c.x2 - 1, 9), 0x2F) << c.what;
    // The wide listing of the names without extension runs below.
    std::string listing;
    for (int row = 12; row <= 24; ++row) listing += Row(row) + "\n";
    EXPECT_NE(listing.find("GAMES"), std::string::npos) << c.what << ":\n" << listing;
    EXPECT_NE(listing.find("LETTERS"), std::string::npos) << c.what << ":\n" << listing;
    EXPECT_EQ(listing.find("NOTES"), std::string::npos) << c.what << ":\n" << listing;
  }
};

TEST_F(Prompts, EachOperationAsksInItsWindowAndEscapeTouchesNothing) {
  const auto before = Files("");
  for (const auto& c : kPrompts) {
    Expect([this, &c] { ExpectPrompt(c); });
    Press(KeyCode::kEscape);
    c.operation();
    EXPECT_TRUE(ScriptUsed()) << c.what;
    EXPECT_EQ(textui::OpenWindowCount(), 0) << c.what;
    EXPECT_EQ(Files(""), before) << c.what;
    EXPECT_EQ(host::CurrentHostDirectory(), tree_.path()) << c.what;
  }
}

TEST_F(Prompts, NamesThatAreNoUsableSubdirectoryAreNotFound) {
  const auto before = Files("");
  // Enter on the untouched field, names that are no subdirectory, and the
  // directories an operation must never work on.
  const std::u32string names[] = {U"", U"   ", U"NOSUCH", U"notes.txt", U".", U"..", U"\\", U"GAM*"};
  for (const auto& c : kPrompts) {
    for (const auto& name : names) {
      // Kept for the failure messages. The look holds it by reference, which works because the
      // operation runs before this turn of the loop ends.
      std::string shown = textui::EncodeUtf8(name);
      Enter(name);
      Expect([this, &c, &shown] {
        ExpectFrame(10, 11, 70, 13, "**ERROR**", 0x4E, 0x4F);
        EXPECT_EQ(Text(11, 12, 54), "     Sub-Directory Not Found.  Hit any key to continue") << c.what << shown;
        EXPECT_EQ(AttrAt(11, 12), 0x4F);
        // The prompt window is closed; the listing stays around the message.
        EXPECT_NE(CharAt(c.x1, 8), U'╒') << c.what << shown;
        // The one window still open is the error window; the prompt has already been closed.
        EXPECT_EQ(textui::OpenWindowCount(), 1) << c.what << shown;
        std::string listing;
        // The message covers rows 11 to 13, so the listing is searched from row 14.
        for (int row = 14; row <= 24; ++row) listing += Row(row) + "\n";
        EXPECT_NE(listing.find("LETTERS"), std::string::npos) << listing;
      });
      Press(U'x');
      c.operation();
      EXPECT_TRUE(ScriptUsed()) << c.what << " " << shown;
      EXPECT_EQ(textui::OpenWindowCount(), 0) << c.what << shown;
      EXPECT_EQ(Files(""), before) << c.what << " " << shown;
      EXPECT_EQ(host::CurrentHostDirectory(), tree_.path()) << c.what << shown;
    }
  }
}

// The listing's columns line up on the screen whatever letters the names
// hold: a name with Ä takes as many cells as it has characters.
TEST_F(Prompts, TheListingLinesUpNamesOfAnyLetters) {
  for (const char* directory : {"ÄRGER", "ÜBUNG", "ÖFEN", "ZEBRA", "ZZTOP"}) tree_.MakeDirectory(directory);
  Expect([this] {
    std::vector<std::vector<int>> rows;  // the cell where each bracketed name starts, row by row
    std::string listing;
    for (int row = 12; row <= 24; ++row) {
      listing += Row(row) + "\n";
      std::vector<int> starts;
      for (int column = 1; column <= 80; ++column) {
        if (CharAt(column, row) == U'[') starts.push_back(column);
      }
      if (!starts.empty()) rows.push_back(starts);
    }
    ASSERT_GE(rows.size(), 2u) << "the names fill more than one row";
    for (const auto& starts : rows) {
      ASSERT_LE(starts.size(), rows.front().size());
      EXPECT_TRUE(std::equal(starts.begin(), starts.end(), rows.front().begin())) << listing;
    }
  });
  Press(KeyCode::kEscape);
  trovex::ArchiveSubdirectory();
  EXPECT_TRUE(ScriptUsed());
}

// The field keeps its 8 cells but takes a name past them, scrolling:
// GAMES.DRS goes in whole, in upper case, and is no subdirectory.
TEST_F(Prompts, TheFieldScrollsToTakeALongerNameInUpperCase) {
  Press(U'g');
  Expect([this] { EXPECT_EQ(Text(39, 9, 1), "G"); });
  for (char32_t ch : std::u32string_view(U"ames.drs")) Press(ch);
  Expect([this] {
    EXPECT_EQ(Text(39, 9, 8), "MES.DRS ") << "the cursor on the last cell";
    EXPECT_EQ(AttrAt(47, 9), 0x2F) << "the field keeps its 8 cells";
  });
  Press(KeyCode::kHome);
  Expect([this] { EXPECT_EQ(Text(39, 9, 8), "GAMES.DR"); });
  Press(KeyCode::kEnter);
  Expect([this] { EXPECT_EQ(Text(11, 12, 28), "     Sub-Directory Not Found"); });
  Press(U' ');
  trovex::ViewArchive();
  EXPECT_TRUE(ScriptUsed());
}

}  // namespace
}  // namespace trovextest
