// The line field editor, UpcaseChar and TrimBlanks on the memory backend.
#include "textui/widgets/line_editor.h"

#include <variant>

#include "tests/textui/memory_screen.h"
#include "textui/core/screen_buffer.h"
#include "textui/widgets/window.h"

namespace {

using namespace textui;
using textuitest::MemoryScreenTest;

// Keys written as typed text (UTF-8), named keys, and keys with modifiers.
using Typed = std::variant<const char*, KeyCode, Key>;

// Runs the line field editor against a screen held in memory and checks the text it returns, the
// escape flag and the cells shown while it waits. Script turns text and named keys into one queue
// of keys, which the case tables and the edit helper feed to ReadLineField. Other tests answer
// through a key source callback, which is also where they look at the screen in the middle of an
// edit. The toolkit must be started before the edit switches are set, since a start turns them
// off. The last two tests check the letter and blank rules without a screen.
std::deque<Key> Script(std::initializer_list<Typed> typed) {
  std::deque<Key> keys;
  for (const Typed& item : typed) {
    if (const auto* text = std::get_if<const char*>(&item)) {
      // One key per decoded code point, not per byte: "çéñ" gives three keys although it takes six
      // bytes.
      for (char32_t ch : DecodeUtf8(*text)) keys.push_back(CharKey(ch));
    } else if (const auto* code = std::get_if<KeyCode>(&item)) {
      keys.push_back(NamedKey(*code));
    } else {
      keys.push_back(std::get<Key>(item));
    }
  }
  return keys;
}

struct EditCase {
  const char* name;
  const char* initial;
  int maximumLength;
  bool upperCase;
  // The list only refers to its array. For a table at namespace scope the array lives as long as
  // the table, but a case built inside a function and returned from it would hold a dangling list.
  std::initializer_list<Typed> keys;
  const char* result;
  bool escaped;
};

constexpr KeyCode kEnter = KeyCode::kEnter, kEsc = KeyCode::kEscape, kLeft = KeyCode::kLeft,
                  kRight = KeyCode::kRight, kHome = KeyCode::kHome, kEnd = KeyCode::kEnd,
                  kBack = KeyCode::kBackspace, kDel = KeyCode::kDelete, kIns = KeyCode::kInsert;

// A printable first key replaces the initial text, so cases that edit it begin with a key that
// moves, deletes or does nothing. A control key still uses up that first chance: after "\x13" the
// "a" is appended to give "OLDa". Enter strips outer blanks from the result, while Esc returns the
// initial text with its blanks.
const EditCase kEditCases[] = {
    {"Enter on the untouched blank field", "       ", 8, false, {kEnter}, "", false},
    {"a printable first key clears the field", "OLD", 8, false, {"new", kEnter}, "new", false},
    {"a first key that moves keeps the text", "OLD", 8, false, {kLeft, "x", kEnter}, "OLxD", false},
    {"the cursor starts after the initial text", "OLD", 8, false, {kBack, kEnter}, "OL", false},
    {"Home, then insert", "OLD", 8, false, {kHome, "xy", kEnter}, "xyOLD", false},
    {"Left twice and Del", "ABCD", 8, false, {kLeft, kLeft, kDel, kEnter}, "ABD", false},
    {"Right stops at the end", "AB", 8, false, {kRight, kRight, "C", kEnter}, "ABC", false},
    {"Left and Backspace stop at the start", "AB", 8, false, {kHome, kLeft, kBack, "x", kEnter}, "xAB", false},
    {"End after Home", "AB", 8, false, {kHome, kEnd, "C", kEnter}, "ABC", false},
    {"Del at the end does nothing", "AB", 8, false, {kDel, kEnter}, "AB", false},
    {"Ins switches to overwrite", "ABCD", 8, false, {kHome, kIns, "xy", kEnter}, "xyCD", false},
    {"overwrite past the end appends up to the maximum", "AB", 3, false, {kHome, kIns, "xyzw", kEnter}, "xyz", false},
    {"Ins twice is insert again", "AB", 8, false, {kHome, kIns, kIns, "x", kEnter}, "xAB", false},
    {"the maximum length is held", "", 8, false, {"abcdefghij", kEnter}, "abcdefgh", false},
    {"a full field takes no more", "ABCDEFGH", 8, false, {kHome, "x", kEnter}, "ABCDEFGH", false},
    {"an initial text longer than the field is cut", "ABCDEFGHIJ", 8, false, {kEnter}, "ABCDEFGH", false},
    {"Esc gives back the initial text", "  OLD ", 8, false, {"new", kEsc}, "  OLD ", true},
    {"end of input counts as Esc", "OLD", 8, false, {"new", KeyCode::kEndOfInput}, "OLD", true},
    {"letters typed in upper case", "", 8, true, {"games", kEnter}, "GAMES", false},
    {"code page 437 letters in upper case", "", 8, true, {"çéñ", kEnter}, "ÇÉÑ", false},
    {"upper case leaves the initial text", "abc", 8, true, {kLeft, "x", kEnter}, "abXc", false},
    {"leading and trailing blanks stripped", "", 8, false, {" a b  ", kEnter}, "a b", false},
    {"control keys are not typed", "OLD", 8, false, {"\x13", "a", kEnter}, "OLDa", false},
    {"other keys do nothing", "OLD", 8, false, {KeyCode::kTab, KeyCode::kUp, KeyCode::kF1, "a", kEnter}, "OLDa", false},
    // Alt+T (Esc and T at once) neither types T, nor accepts, nor escapes,
    // nor counts as the first key.
    {"keys with Alt do nothing", "OLD", 8, false,
     {Key{KeyCode::kChar, U't', kAlt}, Key{kEnter, 0, kAlt}, Key{KeyCode::kChar, U'x', kMeta}, "a", kEnter}, "a",
     false},
};

using LineEditorTest = MemoryScreenTest;

TEST_F(LineEditorTest, KeysEditTheField) {
  for (const EditCase& c : kEditCases) {
    StartToolkitOn(memory->AsBackend());
    // Must follow the start, which would turn the switch off again; setting it for each case also
    // keeps one case from leaking into the next.
    EditForceUpperCase(c.upperCase);
    // Each script ends in Enter, Esc or end of input, the keys that make the read return.
    memory->QueueKeys(Script(c.keys));
    std::string text = c.initial;
    // Starts as the opposite of the expected value, so the check passes only if the editor sets
    // the flag itself.
    bool escaped = !c.escaped;
    // Row comes before column here, unlike in Text. The three attributes are for the prompt, the
    // field and control characters inside the field.
    ReadLineField("Name: ", 5, 10, c.maximumLength, 0x2F, 0x78, 0x70, escaped, text);
    EXPECT_EQ(text, c.result) << c.name;
    EXPECT_EQ(escaped, c.escaped) << c.name;
  }
}

// A field of 8 cells that takes 12 characters: after the keys, the cells
// show the part of the text around the cursor, and the cursor stands on
// one of them (or just past a text that fits whole).
struct ScrollCase {
  const char* name;
  const char* initial;
  std::initializer_list<Typed> keys;
  const char* cells;  // the 8 cells from screen column 3, before Enter
  // Counted on the screen, where the two characters of the prompt put the first cell at column 3.
  // Column 11 is just past the eighth cell and occurs only when the text fits whole.
  int cursorColumn;
  const char* result;
};

// When the text is longer than the cells, a cursor at its end needs a cell of its own. So ten
// letters show only the last seven, "defghij", with the cursor on the eighth cell, 3 + 7 = 10. In
// the last case X and Y bring the text to 12 characters and Z is dropped; the cursor is after
// three characters, at 3 + 3 = 6.
const ScrollCase kScrollCases[] = {
    {"a text that fits whole does not scroll", "", {"abcdefgh"}, "abcdefgh", 11, "abcdefgh"},
    {"typed past the cells, the tail shows", "", {"abcdefghij"}, "defghij ", 10, "abcdefghij"},
    {"the maximum length is held", "", {"abcdefghijklmnop"}, "fghijkl ", 10, "abcdefghijkl"},
    {"Home shows the head", "abcdefghij", {kHome}, "abcdefgh", 3, "abcdefghij"},
    {"End after Home shows the tail again", "abcdefghij", {kHome, kEnd}, "defghij ", 10, "abcdefghij"},
    {"Left past the first cell scrolls back", "abcdefghij", {kLeft, kLeft, kLeft, kLeft, kLeft, kLeft, kLeft, kLeft},
     "cdefghij", 3, "abcdefghij"},
    {"a shortened text shows whole again", "abcdefghij", {kBack, kBack}, "abcdefgh", 11, "abcdefgh"},
    {"typing near the head up to the maximum", "abcdefghij", {kHome, kRight, "XYZ"}, "aXYbcdef", 6, "aXYbcdefghij"},
};

TEST_F(LineEditorTest, ALongerTextScrollsInTheCells) {
  for (const ScrollCase& c : kScrollCases) {
    StartToolkitOn(memory->AsBackend());
    memory->QueueKeys(Script(c.keys));
    // Called once the queued keys are used up, so it sees the screen after the whole script and
    // then ends the edit with Enter.
    memory->SetKeySource([&](MemoryBackend& shown) {
      EXPECT_EQ(Text(3, 1, 8), c.cells) << c.name;
      EXPECT_EQ(Text(11, 1, 1), " ") << c.name << ": nothing drawn past the cells";
      EXPECT_EQ(shown.CursorColumn(), c.cursorColumn) << c.name;
      return NamedKey(KeyCode::kEnter);
    });
    std::string text = c.initial;
    bool escaped = true;
    // FieldSize gives cells first, then characters. The calls that pass a plain number use it for
    // both.
    ReadLineField("> ", 1, 1, FieldSize{8, 12}, 0x07, 0x70, 0x70, escaped, text);
    EXPECT_EQ(text, c.result) << c.name;
    EXPECT_FALSE(escaped) << c.name;
  }
}

TEST_F(LineEditorTest, FieldInThePromptWindowStartsRightAfterThePrompt) {
  ASSERT_TRUE(OpenFramedWindow(20, 8, 60, 10, 0x2F, 0x2F, 0x78, "Which Sub-Directory do you wish to ZIP?"));
  EditRelativeToWindow(true);
  EditForceUpperCase(true);
  // Numbers the waits, so that each one checks the screen left by the key before it.
  int waits = 0;
  memory->SetKeySource([&](MemoryBackend& shown) {
    ++waits;
    if (waits == 1) {
      // Row 1, column 3 of the inside is screen column 23 of row 9; the
      // field begins at inside column 23, screen column 43.
      EXPECT_EQ(Text(23, 9, 28), "Sub-Directory Name:         ");
      // Columns 23 and 42 are the first and last of the prompt's 20 characters; the field's eight
      // cells follow at 43 to 50.
      EXPECT_EQ(shown.CellAt(23, 9).attr, 0x2F);
      EXPECT_EQ(shown.CellAt(42, 9).attr, 0x2F);
      for (int column = 43; column <= 50; ++column) EXPECT_EQ(shown.CellAt(column, 9).attr, 0x78) << column;
      EXPECT_EQ(shown.CellAt(51, 9).attr, 0x2F);
      EXPECT_EQ(shown.CursorColumn(), 50) << "after the seven blanks";
      EXPECT_EQ(shown.CursorRow(), 9);
      EXPECT_TRUE(shown.CursorVisible());
      return CharKey(U'g');
    }
    if (waits == 2) {
      EXPECT_EQ(Text(43, 9, 8), "G       ") << "the first key cleared the field";
      EXPECT_EQ(shown.CursorColumn(), 44);
      return CharKey(U'o');
    }
    return NamedKey(KeyCode::kEnter);
  });
  std::string name = "       ";
  bool escaped = true;
  ReadLineField("Sub-Directory Name: ", 1, 3, 8, 0x2F, 0x78, 0x78, escaped, name);
  EXPECT_EQ(name, "GO");
  EXPECT_FALSE(escaped);
  // Exactly one wait each for g, o and Enter. This also proves that the checks inside the callback
  // ran.
  EXPECT_EQ(waits, 3);
  EXPECT_EQ(OpenWindowCount(), 1);
}

TEST_F(LineEditorTest, SwitchesStartOffAndStayAsSet) {
  // Starts from an empty text, so the result holds nothing but the typed characters as the
  // switches changed them.
  auto edit = [&](const char* typed, int row, int column) {
    memory->QueueKeys(Script({typed, KeyCode::kEnter}));
    std::string text;
    bool escaped = false;
    ReadLineField("> ", row, column, 8, 0x07, 0x70, 0x70, escaped, text);
    return text;
  };
  ASSERT_TRUE(OpenFramedWindow(20, 8, 60, 12, 0x2F, 0x2F, 0x78, ""));
  EXPECT_EQ(edit("abc", 3, 5), "abc") << "upper case starts off";
  // A window is already open here, yet row 3, column 5 is still counted from the corner of the
  // screen.
  EXPECT_EQ(Text(5, 3, 5), "> abc") << "coordinates start on the whole screen";
  EditForceUpperCase(true);
  EditRelativeToWindow(true);
  EXPECT_EQ(edit("abc", 2, 2), "ABC");
  EXPECT_EQ(edit("xyz", 3, 2), "XYZ") << "the switch stays on";
  // The window's frame is at column 20 and row 8, so inside row 3, column 2 is screen column 22,
  // row 11.
  EXPECT_EQ(Text(22, 11, 5), "> XYZ");
  StartToolkitOn(memory->AsBackend());
  EXPECT_EQ(edit("abc", 1, 1), "abc") << "a new start turns the switches off";
}

TEST_F(LineEditorTest, ControlCharactersOfTheTextShowInTheControlAttribute) {
  memory->SetKeySource([&](MemoryBackend& shown) {
    EXPECT_EQ(Text(3, 1, 3), "A☺B");
    EXPECT_EQ(shown.CellAt(3, 1).attr, 0x70);
    EXPECT_EQ(shown.CellAt(4, 1).attr, 0x4F);
    EXPECT_EQ(shown.CellAt(5, 1).attr, 0x70);
    return NamedKey(KeyCode::kEnter);
  });
  // The literal is split because a hex escape takes every hex digit after it: "\x01B" would be the
  // single character 0x1B.
  std::string text = "A\x01" "B";
  bool escaped = false;
  ReadLineField("> ", 1, 1, 8, 0x07, 0x70, 0x4F, escaped, text);
  // Without a wait the callback would never run and its checks would be skipped silently.
  EXPECT_EQ(memory->KeyWaits(), 1);
}

TEST(UpcaseChar, AsciiAndCodePage437Letters) {
  // '[' and '{' come right after 'Z' and 'z', so a letter range that is one too long shows up
  // here.
  const std::pair<char32_t, char32_t> cases[] = {
      {U'a', U'A'}, {U'z', U'Z'}, {U'A', U'A'}, {U'1', U'1'}, {U'[', U'['}, {U'{', U'{'},
      {U'ç', U'Ç'}, {U'ü', U'Ü'}, {U'é', U'É'}, {U'ä', U'Ä'}, {U'å', U'Å'}, {U'æ', U'Æ'},
      {U'ö', U'Ö'}, {U'ñ', U'Ñ'},
      {U'â', U'â'},  // no upper case in the code page
      {U'ÿ', U'ÿ'}, {U'É', U'É'}, {U'ß', U'ß'},
      {U'д', U'д'},  // not in the code page
      {U'≡', U'≡'},
  };
  for (const auto& [ch, upper] : cases) {
    EXPECT_EQ(UpcaseChar(ch), upper) << EncodeUtf8(std::u32string(1, ch));
  }
}

TEST(TrimBlanks, DropsCodesOf32AndBelowAtBothEnds) {
  // The case with bytes C3 A9 guards against comparing as signed char, where bytes above 0x7F are
  // negative and would be stripped as blanks. Blanks between letters stay.
  const std::pair<const char*, const char*> cases[] = {
      {"  GAMES  ", "GAMES"}, {"\t\x01GAMES\x1F\r\n", "GAMES"}, {"A B", "A B"}, {"", ""},
      {"       ", ""},         {" \xC3\xA9 ", "\xC3\xA9"},         {"x", "x"},
  };
  for (const auto& [text, trimmed] : cases) EXPECT_EQ(TrimBlanks(text), trimmed) << "[" << text << "]";
}

}  // namespace
