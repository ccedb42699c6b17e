// The directory pick walking real directory trees.
#include "textui/widgets/pick.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "host/dos_path.h"
#include "tests/support/temp_tree.h"
#include "tests/textui/memory_screen.h"
#include "textui/platform/subdirectories.h"
#include "textui/widgets/line_editor.h"

namespace {

using textui::KeyCode;
using textui::NamedKey;

const textui::PickColours kColours{0x0F, 0x1F, 0x1F, 0x8F, 0x0F, 0x78};
constexpr int kLeft = 25, kTop = 10;

// What the pick's window shows at one key wait.
struct PickWindow {
  std::string title;                          // the text of the top frame row
  std::vector<std::vector<std::string>> rows;  // the names of each inside row
  std::string highlighted;                     // the name drawn in the highlight colour
  std::vector<textui::Attr> plainAttrs;        // the colour of each other name
  int bottom = 0;                              // the bottom frame row
};

PickWindow ReadPickWindow(const textui::MemoryBackend& memory) {
  PickWindow seen;
  int right = kLeft + 1;
  while (right <= 80 && memory.CellAt(right, kTop).ch != U'╕') ++right;
  // The title without the frame's lines around it.
  std::u32string title;
  for (int column = kLeft + 1; column < right; ++column) title.push_back(memory.CellAt(column, kTop).ch);
  const std::size_t start = title.find_first_not_of(U'═');
  const std::size_t end = title.find_last_not_of(U'═');
  if (start != std::u32string::npos) seen.title = textui::EncodeUtf8(title.substr(start, end - start + 1));
  for (int row = kTop + 1; row <= 25 && memory.CellAt(kLeft, row).ch != U'╘'; ++row) {
    std::vector<std::string> names;
    std::u32string word;
    bool wordHighlighted = false;
    textui::Attr wordAttr = 0;
    auto endWord = [&] {
      if (word.empty()) return;
      names.push_back(textui::EncodeUtf8(word));
      if (wordHighlighted) {
        seen.highlighted = names.back();
      } else {
        seen.plainAttrs.push_back(wordAttr);
      }
      word.clear();
      wordHighlighted = false;
    };
    for (int column = kLeft + 1; column < right; ++column) {
      const textui::Cell cell = memory.CellAt(column, row);
      if (cell.ch == U' ') {
        endWord();
        continue;
      }
      word.push_back(cell.ch);
      wordHighlighted = cell.attr == 0x78;
      wordAttr = cell.attr;
    }
    endWord();
    seen.rows.push_back(names);
    seen.bottom = row + 1;
  }
  return seen;
}

std::vector<std::string> AllNames(const PickWindow& window) {
  std::vector<std::string> names;
  for (const auto& row : window.rows) names.insert(names.end(), row.begin(), row.end());
  return names;
}

class PickTest : public textuitest::MemoryScreenTest {
 protected:
  void SetUp() override {
    MemoryScreenTest::SetUp();
    char buffer[4096];
    ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
    startDirectory_ = buffer;
  }
  void TearDown() override {
    EXPECT_EQ(chdir(startDirectory_.c_str()), 0);
    MemoryScreenTest::TearDown();
  }

  // Runs the pick from dir, offering what lister gives; each step looks at
  // the window and gives the next key.
  using Step = std::function<textui::Key(const PickWindow&)>;
  bool Pick(const std::string& dir, std::vector<Step> steps,
            const textui::DirectoryLister& lister = textui::HostSubdirectories) {
    EXPECT_EQ(chdir(dir.c_str()), 0);
    std::size_t next = 0;
    memory->SetKeySource([&](textui::MemoryBackend& memory) {
      if (next < steps.size()) return steps[next++](ReadPickWindow(memory));
      ADD_FAILURE() << "the pick asked for more keys than scripted";
      return NamedKey(KeyCode::kEscape);
    });
    const bool result = textui::PickDirectory("", kLeft, kTop, kTop, 2, kColours, lister);
    EXPECT_EQ(next, steps.size()) << "keys left unread";
    return result;
  }

  // A step that keeps what the window showed and answers with key.
  static Step Record(std::vector<PickWindow>& seen, textui::Key key) {
    return [&seen, key](const PickWindow& w) {
      seen.push_back(w);
      return key;
    };
  }

  static std::string Here() { return host::CurrentHostDirectory(); }

  std::string startDirectory_;
};

TEST_F(PickTest, ListsSubdirectoriesInByteOrderWithParentFirstAndPathInTitle) {
  testsupport::TempTree tree;
  for (const char* dir : {"beta", "Alpha", "alpha2", "_x", "Zed", ".hidden"}) tree.MakeDirectory(dir);
  tree.WriteFile("file.txt", "not a directory\n");
  tree.WriteFile("Zed/inner.txt", "x\n");
  ASSERT_EQ(symlink("beta", (tree / "link").c_str()), 0);
  PickWindow seen;
  const bool result = Pick(tree.path(), {[&](const PickWindow& w) {
                             seen = w;
                             return NamedKey(KeyCode::kEscape);
                           }});
  EXPECT_TRUE(result);
  EXPECT_EQ(seen.title, host::ToDosPath(tree.path()));
  const std::vector<std::vector<std::string>> expected{{"..", "Alpha"}, {"Zed", "_x"}, {"alpha2", "beta"}};
  EXPECT_EQ(seen.rows, expected);
  EXPECT_EQ(seen.highlighted, "..");
  EXPECT_EQ(seen.bottom, kTop + 4);
  // The other entries are drawn in the directory colour.
  EXPECT_EQ(seen.plainAttrs, std::vector<textui::Attr>(5, 0x0F));
  EXPECT_EQ(Here(), tree.path());
}

TEST_F(PickTest, EnterWalksInAndParentWalksBackThenEscKeepsTheTitleDirectory) {
  testsupport::TempTree tree;
  tree.MakeDirectory("games/saves");
  tree.MakeDirectory("work");
  std::vector<PickWindow> seen;
  auto look = [&seen](textui::Key key) { return Record(seen, key); };
  const bool result = Pick(tree.path(), {look(NamedKey(KeyCode::kRight)), look(NamedKey(KeyCode::kEnter)),
                                         look(NamedKey(KeyCode::kEnter)), look(NamedKey(KeyCode::kDown)),
                                         look(NamedKey(KeyCode::kEnter)), look(NamedKey(KeyCode::kEscape))});
  EXPECT_TRUE(result);
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen[1].highlighted, "games");
  // Inside games: its own listing, with the new path in the title.
  EXPECT_EQ(seen[2].title, host::ToDosPath(tree / "games"));
  EXPECT_EQ(AllNames(seen[2]), (std::vector<std::string>{"..", "saves"}));
  EXPECT_EQ(seen[2].highlighted, "..");
  // ".." brings the pick back where it started; Down goes one row down.
  EXPECT_EQ(seen[3].title, host::ToDosPath(tree.path()));
  EXPECT_EQ(seen[4].highlighted, "work");
  EXPECT_EQ(seen[5].title, host::ToDosPath(tree / "work"));
  EXPECT_EQ(Here(), tree / "work");
  // The window is gone and the screen is as the pick found it.
  EXPECT_EQ(memory->RowText(kTop), std::string(80, ' '));
}

// A control character in a name, C1 included, is shown as "?", in the
// entries and in the title.
TEST_F(PickTest, ControlCharactersInNamesAreShownAsQuestionMarks) {
  testsupport::TempTree tree;
  tree.MakeDirectory("up\xC2\x9B" "2J/csi\xC2\x9B" "31m");
  PickWindow seen;
  Pick(tree / "up\xC2\x9B" "2J", {[&](const PickWindow& w) {
         seen = w;
         return NamedKey(KeyCode::kEscape);
       }});
  EXPECT_EQ(seen.rows, (std::vector<std::vector<std::string>>{{"..", "csi?31m"}}));
  EXPECT_EQ(seen.title, host::ToDosPath(tree.path()) + "\\up?2J");
}

TEST_F(PickTest, RootOffersNoParentEntry) {
  PickWindow seen;
  EXPECT_TRUE(Pick("/", {[&](const PickWindow& w) {
                seen = w;
                return NamedKey(KeyCode::kEscape);
              }}));
  EXPECT_EQ(seen.title, "C:\\");
  const std::vector<std::string> names = AllNames(seen);
  ASSERT_FALSE(names.empty());
  EXPECT_NE(names.front(), "..");
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(Here(), "/");
}

TEST_F(PickTest, ManyDirectoriesScrollInsideAWindowThatStaysOnTheScreen) {
  testsupport::TempTree tree;
  for (int i = 0; i < 40; ++i) tree.MakeDirectory((i < 10 ? "d0" : "d") + std::to_string(i));
  std::vector<PickWindow> seen;
  auto look = [&seen](textui::Key key) { return Record(seen, key); };
  const bool result = Pick(tree.path(), {look(NamedKey(KeyCode::kEnd)), look(NamedKey(KeyCode::kUp)),
                                         look(NamedKey(KeyCode::kEnter)), look(NamedKey(KeyCode::kEscape))});
  EXPECT_TRUE(result);
  ASSERT_EQ(seen.size(), 4u);
  // 41 entries in two columns need 21 rows; the window ends on row 24.
  EXPECT_EQ(seen[0].bottom, 24);
  EXPECT_EQ(seen[0].rows.size(), 13u);
  EXPECT_EQ(seen[0].rows.front(), (std::vector<std::string>{"..", "d00"}));
  // End scrolls the last entry into view on the last inside row.
  EXPECT_EQ(seen[1].highlighted, "d39");
  EXPECT_EQ(seen[1].rows.back(), (std::vector<std::string>{"d39"}));
  EXPECT_EQ(seen[1].rows.front(), (std::vector<std::string>{"d15", "d16"}));
  EXPECT_EQ(seen[2].highlighted, "d37");
  EXPECT_EQ(Here(), tree / "d37");
  EXPECT_EQ(memory->RowText(25), std::string(80, ' '));
}

// The wheel moves the highlight a row, scrolling the list as Down does; a
// click on an entry enters it, a click on the frame does nothing.
TEST_F(PickTest, TheWheelScrollsAndAClickOnAnEntryEntersIt) {
  testsupport::TempTree tree;
  for (int i = 0; i < 40; ++i) tree.MakeDirectory((i < 10 ? "d0" : "d") + std::to_string(i));
  auto mouse = [](KeyCode code, int column, int row) { return textui::Key{code, 0, 0, textui::CursorPlace{column, row}}; };
  std::vector<PickWindow> seen;
  std::vector<Step> steps;
  for (int i = 0; i < 13; ++i) steps.push_back(Record(seen, mouse(KeyCode::kWheelDown, 30, 15)));
  steps.push_back(Record(seen, mouse(KeyCode::kWheelUp, 30, 15)));
  steps.push_back(Record(seen, mouse(KeyCode::kMouseClick, kLeft, kTop + 1)));  // the left frame
  steps.push_back(Record(seen, mouse(KeyCode::kMouseClick, kLeft + 20, kTop + 1)));  // d02, right of d01
  steps.push_back(Record(seen, NamedKey(KeyCode::kEscape)));
  EXPECT_TRUE(Pick(tree.path(), steps));
  ASSERT_EQ(seen.size(), 17u);
  EXPECT_EQ(seen[1].highlighted, "d01") << "one row down";
  EXPECT_EQ(seen[13].highlighted, "d25");
  EXPECT_EQ(seen[13].rows.front(), (std::vector<std::string>{"d01", "d02"})) << "scrolled by a row";
  EXPECT_EQ(seen[14].highlighted, "d23");
  EXPECT_EQ(seen[15].highlighted, "d23") << "the click on the frame changed nothing";
  EXPECT_EQ(seen[16].title, host::ToDosPath(tree / "d02"));
  EXPECT_EQ(Here(), tree / "d02");
}

TEST_F(PickTest, DirectoryThatCannotBeEnteredEndsThePickInTheLastOneEntered) {
  testsupport::TempTree tree;
  tree.MakeDirectory("a/gone");
  const bool result = Pick(tree.path(), {[](const PickWindow&) { return NamedKey(KeyCode::kRight); },
                                         [](const PickWindow&) { return NamedKey(KeyCode::kEnter); },
                                         [&](const PickWindow& w) {
                                           EXPECT_EQ(AllNames(w), (std::vector<std::string>{"..", "gone"}));
                                           EXPECT_EQ(rmdir((tree / "a/gone").c_str()), 0);
                                           return NamedKey(KeyCode::kRight);
                                         },
                                         [](const PickWindow&) { return NamedKey(KeyCode::kEnter); }});
  EXPECT_FALSE(result);
  EXPECT_EQ(Here(), tree / "a");
  EXPECT_EQ(memory->RowText(kTop), std::string(80, ' '));
}

TEST_F(PickTest, LongNamesAndPathsAreCutToAWindowThatEndsOnTheScreen) {
  testsupport::TempTree tree;
  const std::string deep = "a-rather-long-directory-name/another-long-directory-name/and-a-third-long-one";
  const std::string longName(70, 'n');
  tree.MakeDirectory(deep + "/" + longName);
  PickWindow seen;
  int rightFrame = 0;
  EXPECT_TRUE(Pick(tree / deep, {[&](const PickWindow& w) {
                     seen = w;
                     for (int column = kLeft + 1; column <= 80; ++column) {
                       if (memory->CellAt(column, kTop).ch == U'╕') rightFrame = column;
                     }
                     return NamedKey(KeyCode::kEscape);
                   }}));
  EXPECT_EQ(rightFrame, 80);
  // The title keeps the path's end, where the directory's own name is.
  const std::string fullPath = host::ToDosPath(tree / deep);
  ASSERT_GT(fullPath.size(), 54u);
  EXPECT_EQ(seen.title, "…" + fullPath.substr(fullPath.size() - 53));
  ASSERT_EQ(seen.rows.size(), 1u);
  ASSERT_EQ(seen.rows[0].size(), 2u);
  EXPECT_EQ(seen.rows[0][0], "..");
  // The cut name ends in an ellipsis, the width of its cell.
  EXPECT_EQ(seen.rows[0][1], longName.substr(0, 24) + "…");
}

TEST_F(PickTest, TypedLetterJumpsToTheNextNameBeginningWithIt) {
  testsupport::TempTree tree;
  // Offered in this order; shown in byte order: .. Banana apple berry blue cherry.
  const textui::DirectoryLister lister = [] {
    return std::vector<std::string>{"cherry", "apple", "blue", "Banana", "berry"};
  };
  struct Case {
    std::vector<textui::Key> typed;
    std::string highlighted;
  };
  const textui::Key b = textui::CharKey(U'b');
  const Case cases[] = {
      {{b}, "Banana"},                                // case ignored
      {{b, textui::CharKey(U'B')}, "berry"},          // the next one after the highlight
      {{b, b, b, b}, "Banana"},                       // past the last, from the top again
      {{textui::CharKey(U'c')}, "cherry"},
      {{textui::CharKey(U'z')}, ".."},                // no such name: the highlight stays
      {{textui::CharKey(U'.')}, ".."},
      {{textui::Key{KeyCode::kChar, U'c', textui::kAlt}}, ".."},  // Alt+C is no letter typed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.highlighted);
    std::vector<Step> steps;
    for (textui::Key key : c.typed) steps.push_back([key](const PickWindow&) { return key; });
    PickWindow seen;
    steps.push_back([&seen](const PickWindow& w) {
      seen = w;
      return NamedKey(KeyCode::kEscape);
    });
    EXPECT_TRUE(Pick(tree.path(), steps, lister));
    EXPECT_EQ(seen.highlighted, c.highlighted);
  }
}

TEST_F(PickTest, ShortMemoryEndsThePickWhereItStarted) {
  testsupport::TempTree tree;
  tree.MakeDirectory("sub");
  memory->FailNextAllocation();
  EXPECT_FALSE(Pick(tree.path(), {}));
  EXPECT_EQ(Here(), tree.path());
}

}  // namespace
