// The console's input records as the toolkit's keys, the toolkit's cells
// as the console's, and what programs write into a pipe as UTF-8: run
// under Wine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textui/platform/windows/console_cells.h"
#include "textui/platform/windows/console_input.h"
#include "textui/platform/windows/console_text.h"

using namespace textui;

namespace {

INPUT_RECORD KeyRecord(WORD virtualKey, WCHAR ch, DWORD state = 0, bool down = true, WORD repeat = 1) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  KEY_EVENT_RECORD& key = record.Event.KeyEvent;
  key.bKeyDown = down ? TRUE : FALSE;
  key.wRepeatCount = repeat;
  key.wVirtualKeyCode = virtualKey;
  key.uChar.UnicodeChar = ch;
  key.dwControlKeyState = state;
  return record;
}

INPUT_RECORD MouseRecord(SHORT x, SHORT y, DWORD buttons, DWORD flags) {
  INPUT_RECORD record{};
  record.EventType = MOUSE_EVENT;
  record.Event.MouseEvent.dwMousePosition = COORD{x, y};
  record.Event.MouseEvent.dwButtonState = buttons;
  record.Event.MouseEvent.dwEventFlags = flags;
  return record;
}

std::vector<Key> Translate(const std::vector<INPUT_RECORD>& records, COORD origin = {0, 0}) {
  ConsoleInput input;
  input.SetOrigin(origin);
  std::vector<Key> keys;
  for (const INPUT_RECORD& record : records) input.Translate(record, keys);
  return keys;
}

Key Named(KeyCode code, std::uint8_t modifiers = 0) { return Key{code, 0, modifiers}; }
Key Char(char32_t ch, std::uint8_t modifiers = 0) { return Key{KeyCode::kChar, ch, modifiers}; }

struct KeyCase {
  const char* name;
  std::vector<INPUT_RECORD> records;
  std::vector<Key> keys;
};

class ConsoleKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(ConsoleKeys, BecomeTheToolkitsKeys) { EXPECT_EQ(Translate(GetParam().records), GetParam().keys); }

constexpr DWORD kLeftAlt = LEFT_ALT_PRESSED, kLeftCtrl = LEFT_CTRL_PRESSED, kRightAlt = RIGHT_ALT_PRESSED;

INSTANTIATE_TEST_SUITE_P(
    Records, ConsoleKeys,
    testing::Values(
        KeyCase{"Arrows", {KeyRecord(VK_UP, 0), KeyRecord(VK_DOWN, 0), KeyRecord(VK_LEFT, 0), KeyRecord(VK_RIGHT, 0)},
                {Named(KeyCode::kUp), Named(KeyCode::kDown), Named(KeyCode::kLeft), Named(KeyCode::kRight)}},
        KeyCase{"EditingKeys",
                {KeyRecord(VK_HOME, 0), KeyRecord(VK_END, 0), KeyRecord(VK_PRIOR, 0), KeyRecord(VK_NEXT, 0),
                 KeyRecord(VK_INSERT, 0), KeyRecord(VK_DELETE, 0)},
                {Named(KeyCode::kHome), Named(KeyCode::kEnd), Named(KeyCode::kPageUp), Named(KeyCode::kPageDown),
                 Named(KeyCode::kInsert), Named(KeyCode::kDelete)}},
        KeyCase{"FunctionKeys", {KeyRecord(VK_F1, 0), KeyRecord(VK_F10, 0), KeyRecord(VK_F12, 0)},
                {Named(KeyCode::kF1), Named(KeyCode::kF10), Named(KeyCode::kF12)}},
        // The named keys keep every modifier, as xterm reports them.
        KeyCase{"ModifiedNamedKeys",
                {KeyRecord(VK_RIGHT, 0, RIGHT_CTRL_PRESSED), KeyRecord(VK_F3, 0, SHIFT_PRESSED),
                 KeyRecord(VK_UP, 0, kLeftAlt | SHIFT_PRESSED)},
                {Named(KeyCode::kRight, kCtrl), Named(KeyCode::kF3, kShift), Named(KeyCode::kUp, kShift | kAlt)}},
        // Enter, Esc, Backspace and Tab carry their characters; only Alt
        // (and Shift for Tab) is kept of what was held.
        KeyCase{"ControlKeys",
                {KeyRecord(VK_RETURN, L'\r'), KeyRecord(VK_RETURN, L'\r', SHIFT_PRESSED), KeyRecord(VK_ESCAPE, 0x1B),
                 KeyRecord(VK_BACK, 0x08, kLeftCtrl), KeyRecord(VK_TAB, L'\t'),
                 KeyRecord(VK_TAB, L'\t', SHIFT_PRESSED)},
                {Named(KeyCode::kEnter), Named(KeyCode::kEnter), Named(KeyCode::kEscape), Named(KeyCode::kBackspace),
                 Named(KeyCode::kTab), Named(KeyCode::kTab, kShift)}},
        KeyCase{"AltWithControlKeys", {KeyRecord(VK_RETURN, L'\r', kLeftAlt), KeyRecord(VK_ESCAPE, 0x1B, kRightAlt)},
                {Named(KeyCode::kEnter, kAlt), Named(KeyCode::kEscape, kAlt)}},
        KeyCase{"Characters", {KeyRecord('A', L'a'), KeyRecord('A', L'A', SHIFT_PRESSED), KeyRecord(VK_OEM_2, L'/')},
                {Char(U'a'), Char(U'A'), Char(U'/')}},
        // Alt+T is its own key: neither Esc nor T.
        KeyCase{"AltCharacter", {KeyRecord('T', L't', kLeftAlt)}, {Char(U't', kAlt)}},
        // AltGr is Ctrl and Alt together: it types the character alone.
        KeyCase{"AltGraph", {KeyRecord('Q', L'@', kLeftCtrl | kRightAlt)}, {Char(U'@')}},
        // Ctrl-S reaches the program as its control character, as in raw mode on a terminal.
        KeyCase{"ControlCharacters", {KeyRecord('S', 0x13, kLeftCtrl), KeyRecord('C', 0x03, kLeftCtrl)},
                {Char(0x13), Char(0x03)}},
        KeyCase{"RepeatedKey", {KeyRecord(VK_DOWN, 0, 0, true, 3)},
                {Named(KeyCode::kDown), Named(KeyCode::kDown), Named(KeyCode::kDown)}},
        KeyCase{"ReleasesAndModifiersAlone",
                {KeyRecord('A', L'a', 0, false), KeyRecord(VK_SHIFT, 0, SHIFT_PRESSED),
                 KeyRecord(VK_CONTROL, 0, kLeftCtrl),
                 KeyRecord(VK_MENU, 0, kLeftAlt), KeyRecord(VK_CAPITAL, 0), KeyRecord(VK_LWIN, 0)},
                {}},
        // Alt and digits on the numeric pad: the character comes as Alt is let go.
        KeyCase{"AltNumericPad",
                {KeyRecord(VK_MENU, 0, kLeftAlt), KeyRecord(VK_NUMPAD1, 0, kLeftAlt),
                 KeyRecord(VK_NUMPAD3, 0, kLeftAlt),
                 KeyRecord(VK_NUMPAD0, 0, kLeftAlt), KeyRecord(VK_MENU, L'\u00E9', 0, false)},
                {Char(U'\u00E9')}},
        // A character beyond 16 bits comes in two records, one per half.
        KeyCase{"SurrogatePair", {KeyRecord(0, 0xD83D), KeyRecord(0, 0xDE00)}, {Char(U'\U0001F600')}},
        KeyCase{"HalfACharacter", {KeyRecord(0, 0xDE00), KeyRecord(0, 0xD83D), KeyRecord('A', L'a')}, {Char(U'a')}}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST(ConsoleMouse, ClicksAndWheelStepsAtTheirCells) {
  const std::vector<Key> keys =
      Translate({MouseRecord(4, 102, FROM_LEFT_1ST_BUTTON_PRESSED, 0), MouseRecord(4, 102, 0, 0),
                 MouseRecord(10, 110, 0x00780000, MOUSE_WHEELED), MouseRecord(10, 110, 0xFF880000, MOUSE_WHEELED),
                 MouseRecord(6, 103, FROM_LEFT_1ST_BUTTON_PRESSED, MOUSE_MOVED),
                 MouseRecord(6, 103, RIGHTMOST_BUTTON_PRESSED, 0), MouseRecord(6, 99, FROM_LEFT_1ST_BUTTON_PRESSED, 0)},
                COORD{0, 100});
  // The release, a drag, the right button and a click above the picture give nothing.
  const std::vector<Key> expected = {Key{KeyCode::kMouseClick, 0, 0, {5, 3}}, Key{KeyCode::kWheelUp, 0, 0, {11, 11}},
                                     Key{KeyCode::kWheelDown, 0, 0, {11, 11}}};
  EXPECT_EQ(keys, expected);
}

TEST(ConsoleInputRecords, OthersGiveNoKey) {
  INPUT_RECORD focus{};
  focus.EventType = FOCUS_EVENT;
  INPUT_RECORD size{};
  size.EventType = WINDOW_BUFFER_SIZE_EVENT;
  EXPECT_TRUE(Translate({focus, size}).empty());
}

// The attribute bytes the programs draw with are the console's attributes
// bit for bit: the CGA layout is the console's own.
TEST(ConsoleAttributes, AreTheCgaBits) {
  EXPECT_EQ(ConsoleAttributes(0x1E, false), BACKGROUND_BLUE | FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_INTENSITY);
  EXPECT_EQ(ConsoleAttributes(0x70, false), BACKGROUND_RED | BACKGROUND_GREEN | BACKGROUND_BLUE);
  EXPECT_EQ(ConsoleAttributes(0x4F, false),
            BACKGROUND_RED | FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE | FOREGROUND_INTENSITY);
  EXPECT_EQ(ConsoleAttributes(0x07, false), FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE);
}

TEST(ConsoleAttributes, BlinkIsDroppedAndMonochromeStandsIn) {
  struct Case {
    Attr attr;
    bool monochrome;
    WORD shown;
  };
  const Case cases[] = {
      {0x9E, false, 0x1E},  // blink: the background stays blue, not bright blue
      {0xF0, false, 0x70},  {0x1E, true, 0x70}, {0x4F, true, 0x0F},
      {0x0E, true, 0x0F},   {0x02, true, 0x07}, {0x9E, true, 0x70},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConsoleAttributes(c.attr, c.monochrome), c.shown) << std::hex << int{c.attr} << " " << c.monochrome;
  }
}

TEST(ConsoleCells, ShowTheCodePageGlyphs) {
  struct Case {
    char32_t ch;
    WCHAR shown;
  };
  const Case cases[] = {
      {U'╒', 0x2552}, {U'═', 0x2550}, {U'│', 0x2502}, {U'≡', 0x2261}, {U'A', L'A'},
      {0x01, 0x263A},  // a control character is shown as its code page glyph
      {0x7F, 0x2302},  {0x1B, 0x2190},
      {U'\U0001F600', 0xFFFD},  // more than one console cell holds
  };
  for (const Case& c : cases) {
    const CHAR_INFO cell = ConsoleCell(Cell{c.ch, 0x1E}, false);
    EXPECT_EQ(cell.Char.UnicodeChar, c.shown) << std::hex << static_cast<unsigned>(c.ch);
    EXPECT_EQ(cell.Attributes, 0x1E);
  }
}

// cmd.exe writes into a pipe in the OEM code page (Wine's "echo é═" gives
// 82 CD), the project's programs in UTF-8: both reach the window as UTF-8.
TEST(PipeText, TakesUtf8AsItIsAndOtherTextInTheOemCodePage) {
  if (GetOEMCP() != 437) GTEST_SKIP() << "the OEM code page is " << GetOEMCP() << ", not 437";
  struct Case {
    const char* name;
    std::vector<std::string> pieces;  // the last one is read as the end of the output
    std::string text;
  };
  const Case cases[] = {
      {"Ascii", {"dir *./w\r\n"}, "dir *./w\r\n"},
      {"Utf8", {"caf\xC3\xA9 \xE2\x95\x90"}, "caf\xC3\xA9 \xE2\x95\x90"},
      {"Oem", {"caf\x82 \xCD"}, "caf\xC3\xA9 \xE2\x95\x90"},
      // A UTF-8 character cut between two reads is not taken for OEM text.
      {"Utf8CutBetweenReads", {"caf\xC3", "\xA9!"}, "caf\xC3\xA9!"},
      {"Utf8CutInThree", {"\xE2", "\x95", "\x90"}, "\xE2\x95\x90"},
      // What looked like the start of one at the very end is OEM text.
      {"OemAtTheEnd", {"x\xCD", ""}, "x\xE2\x95\x90"},
  };
  for (const Case& c : cases) {
    PipeText pipe;
    std::string text;
    for (std::size_t i = 0; i < c.pieces.size(); ++i) text += pipe.Decode(c.pieces[i], i + 1 == c.pieces.size());
    EXPECT_EQ(text, c.text) << c.name;
  }
}

}  // namespace
