// The key decoder as an exact table: bytes and pauses in, keys out.
#include "textui/core/key_decoder.h"

#include <gtest/gtest.h>
#include <optional>
#include <variant>

#include "tests/textui_core/sample_screen.h"
#include "textui/core/memory_backend.h"

namespace {

using namespace textui;

// A step of input: bytes read at once, or a pause of that many milliseconds
// since the last byte.
using Step = std::variant<std::string, int>;

// One row of the table: its steps go to one decoder in order, and keys is everything they must
// yield together. A literal becomes a std::string by way of its terminating zero, so a step
// written as a plain literal would end at a zero byte inside it.
struct DecodeCase {
  const char* name;
  // Pauses don't add up, as each counts from the last byte: 10, 49, 50 are three looks at one
  // silence that has lasted 50 ms by the end, not 109.
  std::vector<Step> steps;
  std::vector<Key> keys;
};

// Control characters that have no named key are expected through here as well: Ctrl-S is
// Char(0x13).
Key Char(char32_t ch) { return CharKey(ch); }
Key Named(KeyCode code) { return NamedKey(code); }
// The type of the second argument picks the overload: a KeyCode gives a named key with character
// 0, a character gives kChar carrying that character. The modifiers are a mask, so kShift | kCtrl
// means both held.
Key With(std::uint8_t modifiers, KeyCode code) { return Key{code, 0, modifiers}; }
Key With(std::uint8_t modifiers, char32_t ch) { return Key{KeyCode::kChar, ch, modifiers}; }
// The modifiers stay 0 because the table expects a report with a modifier held to yield no key at
// all. The order is that of the SGR report, column first: "<0;45;3M" is column 45, row 3.
Key Mouse(KeyCode code, int column, int row) { return Key{code, 0, 0, CursorPlace{column, row}}; }

// Decoded and expected lists both pass through here, so a mismatch prints as readable keys and an
// empty list as "[]". Two keys count as different only if DescribeKey shows the difference, so a
// new field of Key is checked once it is described there.
std::string Describe(const std::vector<Key>& keys) {
  std::string text;
  for (const Key& key : keys) text += (text.empty() ? "" : ", ") + textuitest::DescribeKey(key);
  return "[" + text + "]";
}

// A hex escape swallows every hex digit after it, so a literal is split where one follows: "\x1B"
// "1" is Esc and the digit 1, in one read. Strings parted by a comma are separate reads. A
// modifier parameter is one more than its sum: 6 leaves 5, Shift 1 + Ctrl 4; 8 leaves 7, Shift,
// Alt and Ctrl; 17 leaves 16, beyond the four bits, so the arrow comes out plain. In the dropped
// mouse reports, 80 is the wheel's 64 with 16 for Ctrl.
const DecodeCase kCases[] = {
    {"printable", {"a"}, {Char('a')}},
    {"CR is Enter", {"\r"}, {Named(KeyCode::kEnter)}},
    {"LF is Enter", {"\n"}, {Named(KeyCode::kEnter)}},
    {"BS is Backspace", {"\x08"}, {Named(KeyCode::kBackspace)}},
    {"DEL is Backspace", {"\x7F"}, {Named(KeyCode::kBackspace)}},
    {"Tab", {"\t"}, {Named(KeyCode::kTab)}},
    {"Ctrl-S and Ctrl-Q are characters", {"\x13\x11"}, {Char(0x13), Char(0x11)}},
    {"Esc then 49 ms gives nothing", {"\x1B", 49}, {}},
    {"Esc then 50 ms gives Esc", {"\x1B", 50}, {Named(KeyCode::kEscape)}},
    {"Esc held until the pause", {"\x1B", 10, 49, 50}, {Named(KeyCode::kEscape)}},
    // Esc followed at once by another character: that key typed with Alt.
    {"Esc before a letter is the letter with Alt", {"\x1Bt"}, {With(kAlt, 't')}},
    {"Alt letters one after another", {"\x1BT\x1Bo"}, {With(kAlt, 'T'), With(kAlt, 'o')}},
    {"Alt with a digit and a blank", {"\x1B" "1\x1B "}, {With(kAlt, '1'), With(kAlt, ' ')}},
    {"Alt with Enter, Backspace and Tab", {"\x1B\r\x1B\x7F\x1B\t"},
     {With(kAlt, KeyCode::kEnter), With(kAlt, KeyCode::kBackspace), With(kAlt, KeyCode::kTab)}},
    {"Alt with a control key", {"\x1B\x11"}, {With(kAlt, 0x11)}},
    {"Alt with a UTF-8 letter", {"\x1B\xC3\xA4"}, {With(kAlt, 0xE4)}},
    {"Alt letter split across reads", {"\x1B", "t"}, {With(kAlt, 't')}},
    {"Alt with a UTF-8 letter split across reads", {"\x1B\xC3", "\xA4"}, {With(kAlt, 0xE4)}},
    {"Esc, a pause, then a letter", {"\x1B", 50, "t"}, {Named(KeyCode::kEscape), Char('t')}},
    {"two Esc", {"\x1B\x1B", 50}, {Named(KeyCode::kEscape), Named(KeyCode::kEscape)}},
    {"Esc before an arrow", {"\x1B\x1B[A"}, {Named(KeyCode::kEscape), Named(KeyCode::kUp)}},
    {"CSI arrows", {"\x1B[A\x1B[B\x1B[C\x1B[D"},
     {Named(KeyCode::kUp), Named(KeyCode::kDown), Named(KeyCode::kRight), Named(KeyCode::kLeft)}},
    {"SS3 arrows", {"\x1BOA\x1BOB\x1BOC\x1BOD"},
     {Named(KeyCode::kUp), Named(KeyCode::kDown), Named(KeyCode::kRight), Named(KeyCode::kLeft)}},
    // Modifiers in the CSI 1;N form, N = 1 + Shift 1 + Alt 2 + Ctrl 4 + Meta 8.
    {"arrow with no modifier in the 1;N form", {"\x1B[1;1C"}, {Named(KeyCode::kRight)}},
    {"Shift, Alt and Ctrl arrows", {"\x1B[1;2A\x1B[1;3B\x1B[1;5C\x1B[1;5D"},
     {With(kShift, KeyCode::kUp), With(kAlt, KeyCode::kDown), With(kCtrl, KeyCode::kRight),
      With(kCtrl, KeyCode::kLeft)}},
    {"modifiers together", {"\x1B[1;6C\x1B[1;8C"},
     {With(kShift | kCtrl, KeyCode::kRight), With(kShift | kAlt | kCtrl, KeyCode::kRight)}},
    {"Meta", {"\x1B[1;9C"}, {With(kMeta, KeyCode::kRight)}},
    {"a parameter past the modifiers is none", {"\x1B[1;17C"}, {Named(KeyCode::kRight)}},
    {"Home and End with modifiers", {"\x1B[1;2H\x1B[1;5F\x1B[1;3~\x1B[4;5~"},
     {With(kShift, KeyCode::kHome), With(kCtrl, KeyCode::kEnd), With(kAlt, KeyCode::kHome),
      With(kCtrl, KeyCode::kEnd)}},
    {"F-keys with modifiers", {"\x1B[1;2P\x1B[1;5S\x1B[15;5~\x1B[24;3~"},
     {With(kShift, KeyCode::kF1), With(kCtrl, KeyCode::kF4), With(kCtrl, KeyCode::kF5),
      With(kAlt, KeyCode::kF12)}},
    {"old SS3 form with a modifier", {"\x1BO2P\x1BO5C"}, {With(kShift, KeyCode::kF1), With(kCtrl, KeyCode::kRight)}},
    {"page keys with modifiers", {"\x1B[5;5~\x1B[6;2~"}, {With(kCtrl, KeyCode::kPageUp), With(kShift, KeyCode::kPageDown)}},
    {"modifier split across reads", {"\x1B[1;", "5", "C"}, {With(kCtrl, KeyCode::kRight)}},
    {"arrow split across reads", {"\x1B", "[", "A"}, {Named(KeyCode::kUp)}},
    {"arrow split within the pause", {"\x1B[", 49, "A"}, {Named(KeyCode::kUp)}},
    {"xterm Home and End", {"\x1B[H\x1B[F\x1BOH\x1BOF"},
     {Named(KeyCode::kHome), Named(KeyCode::kEnd), Named(KeyCode::kHome), Named(KeyCode::kEnd)}},
    {"VT220 and rxvt Home and End", {"\x1B[1~\x1B[4~\x1B[7~\x1B[8~"},
     {Named(KeyCode::kHome), Named(KeyCode::kEnd), Named(KeyCode::kHome), Named(KeyCode::kEnd)}},
    {"editing keypad", {"\x1B[2~\x1B[3~\x1B[5~\x1B[6~"},
     {Named(KeyCode::kInsert), Named(KeyCode::kDelete), Named(KeyCode::kPageUp), Named(KeyCode::kPageDown)}},
    {"xterm F1-F4", {"\x1BOP\x1BOQ\x1BOR\x1BOS"},
     {Named(KeyCode::kF1), Named(KeyCode::kF2), Named(KeyCode::kF3), Named(KeyCode::kF4)}},
    {"VT220 F1-F5", {"\x1B[11~\x1B[12~\x1B[13~\x1B[14~\x1B[15~"},
     {Named(KeyCode::kF1), Named(KeyCode::kF2), Named(KeyCode::kF3), Named(KeyCode::kF4), Named(KeyCode::kF5)}},
    {"F6-F12", {"\x1B[17~\x1B[18~\x1B[19~\x1B[20~\x1B[21~\x1B[23~\x1B[24~"},
     {Named(KeyCode::kF6), Named(KeyCode::kF7), Named(KeyCode::kF8), Named(KeyCode::kF9), Named(KeyCode::kF10),
      Named(KeyCode::kF11), Named(KeyCode::kF12)}},
    {"Linux console F1-F5", {"\x1B[[A\x1B[[B\x1B[[C\x1B[[D\x1B[[E"},
     {Named(KeyCode::kF1), Named(KeyCode::kF2), Named(KeyCode::kF3), Named(KeyCode::kF4), Named(KeyCode::kF5)}},
    {"keypad Enter", {"\x1BOM"}, {Named(KeyCode::kEnter)}},
    {"back-tab is Shift+Tab", {"\x1B[Z"}, {With(kShift, KeyCode::kTab)}},
    // Given back as typed: the Esc with the byte after it is that key with
    // Alt, never an Esc that would leave a menu.
    {"unknown CSI given back", {"\x1B[99~"}, {With(kAlt, '['), Char('9'), Char('9'), Char('~')}},
    {"private CSI given back", {"\x1B[?1h"}, {With(kAlt, '['), Char('?'), Char('1'), Char('h')}},
    {"unknown SS3 given back", {"\x1BOx"}, {With(kAlt, 'O'), Char('x')}},
    {"Linux console sequence of an unknown letter", {"\x1B[[Z"}, {With(kAlt, '['), Char('['), Char('Z')}},
    {"sequence broken by a control byte", {"\x1B[1\x01"}, {With(kAlt, '['), Char('1'), Char(0x01)}},
    {"cut sequence given back after the pause", {"\x1B[1;", 50}, {With(kAlt, '['), Char('1'), Char(';')}},
    {"Alt+O (SS3 introducer) alone after the pause", {"\x1BO", 50}, {With(kAlt, 'O')}},
    {"Alt+[ (CSI introducer) alone after the pause", {"\x1B[", 50}, {With(kAlt, '[')}},
    // xterm SGR mouse reports: a left click and the wheel are keys at their
    // cell; what no widget answers is dropped, never given back as typed.
    {"left click", {"\x1B[<0;45;3M"}, {Mouse(KeyCode::kMouseClick, 45, 3)}},
    {"wheel up and down", {"\x1B[<64;10;12M\x1B[<65;80;25M"},
     {Mouse(KeyCode::kWheelUp, 10, 12), Mouse(KeyCode::kWheelDown, 80, 25)}},
    {"mouse report split across reads", {"\x1B[<0;4", "5;3", "M"}, {Mouse(KeyCode::kMouseClick, 45, 3)}},
    {"release, other buttons, motion and held modifiers dropped",
     {"\x1B[<0;45;3m\x1B[<1;2;2M\x1B[<2;2;2M\x1B[<32;2;2M\x1B[<35;2;2M\x1B[<4;2;2M\x1B[<16;2;2M\x1B[<8;2;2M"
      "\x1B[<80;2;2M"},
     {}},
    {"a key on either side of a report", {"a\x1B[<0;1;1m\x1B[A"}, {Char('a'), Named(KeyCode::kUp)}},
    {"a report without its place given back", {"\x1B[<0;5M"},
     {With(kAlt, '['), Char('<'), Char('0'), Char(';'), Char('5'), Char('M')}},
    {"UTF-8 characters", {"\xC3\xA9\xE2\x89\xA1\xF0\x9F\x98\x80"}, {Char(0xE9), Char(0x2261), Char(0x1F600)}},
    {"UTF-8 split across reads", {"\xE2\x89", "\xA1"}, {Char(0x2261)}},
    {"UTF-8 cut short, after the pause", {"\xC3", 50}, {Char(0xFFFD)}},
    {"invalid bytes", {"\xFF\x80" "a"}, {Char(0xFFFD), Char(0xFFFD), Char('a')}},
    {"overlong form", {"\xC0\xAF"}, {Char(0xFFFD), Char(0xFFFD)}},
};

TEST(KeyDecoder, DecodesTheTableExactly) {
  for (const DecodeCase& c : kCases) {
    // A decoder of its own for each row keeps bytes held at the end of one row from joining the
    // start of the next.
    KeyDecoder decoder;
    std::vector<Key> keys;
    for (const Step& step : c.steps) {
      if (const auto* bytes = std::get_if<std::string>(&step)) {
        // Feed and Idle both append to the same list, which therefore keeps the order in which
        // keys came out across reads and pauses.
        decoder.Feed(*bytes, keys);
      } else {
        decoder.Idle(std::get<int>(step), keys);
      }
    }
    // No closing pause is added, so bytes still held show up as missing keys: Esc with 49 ms must
    // compare as "[]". The list tells what came out, not after which step; the separate rows for
    // 49 and 50 ms pin that moment. EXPECT lets the remaining rows run after a mismatch, and the
    // name tells which row it was.
    EXPECT_EQ(Describe(keys), Describe(c.keys)) << c.name;
  }
}

// The terminal's answer to where its cursor is, once asked for, among
// typed keys; the same bytes unasked are a key (Shift+F3 is CSI 1;2R).
TEST(CursorReport, IsTakenFromTheKeysOnlyWhenAskedFor) {
  // The cases pair the same bytes with and without a question: "\x1B[1;2R" is a cursor at column
  // 2, row 1 when asked for, and Shift+F3 when not. Sent twice after one question, it must be
  // first the answer and then the key, so the expectation ends with the first report. Ctrl+Up has
  // two parameters as well, but another final letter, and must stay a key.
  struct Case {
    const char* name;
    bool asked;
    std::vector<std::string> reads;
    // The terminal reports row before column while CursorPlace takes the column first, so
    // "\x1B[12;40R" is expected as {40, 12}. No value means that no report may have been taken.
    std::optional<CursorPlace> place;
    std::vector<Key> keys;
  } cases[] = {
      {"the answer alone", true, {"\x1B[12;40R"}, CursorPlace{40, 12}, {}},
      {"keys typed before and after", true, {"a\x1B[3;1Rb"}, CursorPlace{1, 3}, {Char('a'), Char('b')}},
      {"an arrow before it", true, {"\x1B[A\x1B[5;7R"}, CursorPlace{7, 5}, {Named(KeyCode::kUp)}},
      {"split across reads", true, {"\x1B[2", "4;1", "R"}, CursorPlace{1, 24}, {}},
      {"unasked it is a key", false, {"\x1B[1;2R"}, std::nullopt, {With(kShift, KeyCode::kF3)}},
      {"only the first answer is taken", true, {"\x1B[1;2R\x1B[1;2R"}, CursorPlace{2, 1}, {With(kShift, KeyCode::kF3)}},
      {"Ctrl+Up is no answer", true, {"\x1B[1;5A"}, std::nullopt, {With(kCtrl, KeyCode::kUp)}},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder;
    // This has to come before the first Feed, since the decoder settles what a complete sequence
    // is as the bytes arrive.
    if (c.asked) decoder.ExpectCursorReport();
    std::vector<Key> keys;
    // No pause follows the reads, so a report split as "\x1B[2", "4;1", "R" has to be complete as
    // soon as its last byte is fed.
    for (const std::string& bytes : c.reads) decoder.Feed(bytes, keys);
    EXPECT_EQ(decoder.TakeCursorReport(), c.place) << c.name;
    // Checking the keys beside the place shows that the report left no stray characters among them
    // and took no neighbour with it: "a\x1B[3;1Rb" must still give a and b.
    EXPECT_EQ(Describe(keys), Describe(c.keys)) << c.name;
  }
}

}  // namespace
