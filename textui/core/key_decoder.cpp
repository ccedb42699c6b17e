// Decoding terminal input: control bytes, UTF-8, and CSI / SS3 sequences.
#include "textui/core/key_decoder.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "textui/core/utf8_step.h"

namespace textui {

namespace {

constexpr char kEsc = '\x1B';

// What the bytes at the front of the held input make up.
struct Parse {
  enum Kind { kKey, kReport, kDropped, kUnknown, kIncomplete } kind;
  std::size_t length = 0;  // bytes taken (kKey, kReport, kDropped, kUnknown)
  Key key{};
  CursorPlace place{};  // kReport
};

Key Named(KeyCode code) { return Key{code, 0}; }

// A key of one byte below 0x80.
Key ByteKey(unsigned char byte) {
  switch (byte) {
    case '\r':
    case '\n': return Named(KeyCode::kEnter);
    case 0x08:
    case 0x7F: return Named(KeyCode::kBackspace);
    case '\t': return Named(KeyCode::kTab);
    case 0x1B: return Named(KeyCode::kEscape);
    default: return Key{KeyCode::kChar, byte};
  }
}

// The key of "CSI n ~" (VT220, rxvt, Linux console).
std::optional<KeyCode> TildeKey(int n) {
  switch (n) {
    case 1: case 7: return KeyCode::kHome;
    case 2: return KeyCode::kInsert;
    case 3: return KeyCode::kDelete;
    case 4: case 8: return KeyCode::kEnd;
    case 5: return KeyCode::kPageUp;
    case 6: return KeyCode::kPageDown;
    case 11: return KeyCode::kF1;
    case 12: return KeyCode::kF2;
    case 13: return KeyCode::kF3;
    case 14: return KeyCode::kF4;
    case 15: return KeyCode::kF5;
    case 17: return KeyCode::kF6;
    case 18: return KeyCode::kF7;
    case 19: return KeyCode::kF8;
    case 20: return KeyCode::kF9;
    case 21: return KeyCode::kF10;
    case 23: return KeyCode::kF11;
    case 24: return KeyCode::kF12;
    default: return std::nullopt;
  }
}

// The key of a final byte that names it whatever the parameters (which
// carry modifiers, as in "CSI 1;5A"). SS3 and CSI share these.
std::optional<KeyCode> LetterKey(char final) {
  switch (final) {
    case 'A': return KeyCode::kUp;
    case 'B': return KeyCode::kDown;
    case 'C': return KeyCode::kRight;
    case 'D': return KeyCode::kLeft;
    case 'H': return KeyCode::kHome;
    case 'F': return KeyCode::kEnd;
    case 'P': return KeyCode::kF1;
    case 'Q': return KeyCode::kF2;
    case 'R': return KeyCode::kF3;
    case 'S': return KeyCode::kF4;
    default: return std::nullopt;
  }
}

// The numbers of the parameters, in order ("15;5" gives 15 and 5); -1 for
// an empty one or one past 9999.
std::vector<int> Numbers(std::string_view params) {
  std::vector<int> numbers{-1};
  for (char c : params) {
    if (c == ';') {
      numbers.push_back(-1);
    } else if (c >= '0' && c <= '9') {
      int& n = numbers.back();
      n = std::min((n < 0 ? 0 : n * 10) + (c - '0'), 10000);
    } else {
      break;  // sub-parameters and the like: the numbers before them count
    }
  }
  for (int& n : numbers) {
    if (n > 9999) n = -1;
  }
  return numbers;
}

// The modifier bits of a parameter in the "1 + bits" form terminals send
// (2 Shift, 3 Alt, 5 Ctrl, 9 Meta, ...); none for a missing or plain one.
std::uint8_t Modifiers(int parameter) {
  if (parameter < 2 || parameter > 16) return 0;
  return static_cast<std::uint8_t>(parameter - 1);
}

// The key of a sequence with its modifiers: CSI carries them in the second
// parameter ("CSI 1;5C", "CSI 15;5~"), the old SS3 forms in the only one
// ("SS3 2P").
std::optional<Key> SequenceKey(char introducer, std::string_view params, char final) {
  const bool plainParams = params.empty() || (params[0] >= '0' && params[0] <= '9');
  if (!plainParams) return std::nullopt;  // private sequences (?, <, =, >) are not keys
  const std::vector<int> numbers = Numbers(params);
  std::optional<KeyCode> code;
  std::uint8_t modifiers = 0;
  if (introducer == 'O') {
    code = final == 'M' ? KeyCode::kEnter : LetterKey(final);  // M: keypad Enter in application mode
    modifiers = Modifiers(numbers[0]);
  } else if (final == '~') {
    code = TildeKey(numbers[0]);
    if (numbers.size() > 1) modifiers = Modifiers(numbers[1]);
  } else if (final == 'Z' && params.empty()) {
    return Key{KeyCode::kTab, 0, kShift};  // back-tab
  } else {
    code = LetterKey(final);
    if (numbers.size() > 1) modifiers = Modifiers(numbers[1]);
  }
  if (!code) return std::nullopt;
  return Key{*code, 0, modifiers};
}

// The place a cursor position report names: "CSI row ; column R".
std::optional<CursorPlace> ReportedPlace(char introducer, std::string_view params, char final) {
  if (introducer != '[' || final != 'R' || params.empty() || params[0] < '0' || params[0] > '9') return std::nullopt;
  const std::vector<int> numbers = Numbers(params);
  if (numbers.size() != 2 || numbers[0] < 1 || numbers[1] < 1) return std::nullopt;
  return CursorPlace{numbers[1], numbers[0]};
}

// An xterm SGR mouse report, "CSI < button ; column ; row M" (m when a
// button is let go), of length bytes. A left click or a wheel step is a
// key; the rest is dropped: releases, other buttons, motion, and anything
// done with Shift, Alt or Ctrl held, which terminals keep for their own
// selection and menus.
Parse ParseMouseReport(std::string_view params, char final, std::size_t length) {
  const std::vector<int> numbers = Numbers(params.substr(1));
  if (numbers.size() != 3 || numbers[0] < 0 || numbers[1] < 1 || numbers[2] < 1) return Parse{Parse::kUnknown, length};
  const CursorPlace at{numbers[1], numbers[2]};
  if (final == 'M') {
    switch (numbers[0]) {
      case 0: return Parse{Parse::kKey, length, Key{KeyCode::kMouseClick, 0, 0, at}};
      case 64: return Parse{Parse::kKey, length, Key{KeyCode::kWheelUp, 0, 0, at}};
      case 65: return Parse{Parse::kKey, length, Key{KeyCode::kWheelDown, 0, 0, at}};
      default: break;
    }
  }
  return Parse{Parse::kDropped, length};
}

// ESC [ or ESC O, then parameter bytes, then one final byte.
Parse ParseSequence(std::string_view in, bool reportExpected) {
  const char introducer = in[1];
  if (introducer == '[' && in.size() >= 3 && in[2] == '[') {  // Linux console F1 to F5: ESC [ [ A..E
    if (in.size() < 4) return Parse{Parse::kIncomplete};
    if (in[3] >= 'A' && in[3] <= 'E') {
      return Parse{Parse::kKey, 4, Named(static_cast<KeyCode>(static_cast<int>(KeyCode::kF1) + (in[3] - 'A')))};
    }
    return Parse{Parse::kUnknown, 3};
  }
  std::size_t at = 2;
  while (at < in.size() && in[at] >= 0x30 && in[at] <= 0x3F) ++at;  // parameters
  const std::size_t paramsEnd = at;
  while (at < in.size() && in[at] >= 0x20 && in[at] <= 0x2F) ++at;  // intermediates
  if (at == in.size()) return Parse{Parse::kIncomplete};
  const char final = in[at];
  if (final < 0x40 || final > 0x7E) return Parse{Parse::kUnknown, at};  // broken off: give back what came
  const std::string_view params = in.substr(2, paramsEnd - 2);
  if (introducer == '[' && paramsEnd == at && params.starts_with('<') && (final == 'M' || final == 'm')) {
    return ParseMouseReport(params, final, at + 1);
  }
  if (reportExpected && paramsEnd == at) {
    if (const std::optional<CursorPlace> place = ReportedPlace(introducer, params, final)) {
      return Parse{Parse::kReport, at + 1, {}, *place};
    }
  }
  const std::optional<Key> key = paramsEnd == at ? SequenceKey(introducer, params, final) : std::nullopt;
  if (!key) return Parse{Parse::kUnknown, at + 1};
  return Parse{Parse::kKey, at + 1, *key};
}

// A UTF-8 character of two to four bytes.
Parse ParseUtf8(std::string_view in) {
  const Utf8Step step = DecodeUtf8Step(in);
  if (step.length == 0) return Parse{Parse::kIncomplete};
  return Parse{Parse::kKey, step.length, Key{KeyCode::kChar, step.ch}};
}

// The key of the one character at the front: a byte, or a UTF-8 character.
Parse ParseCharacter(std::string_view in) {
  const auto first = static_cast<unsigned char>(in[0]);
  if (first >= 0x80) return ParseUtf8(in);
  return Parse{Parse::kKey, 1, ByteKey(first)};
}

// Esc followed at once by another character is that character's key typed
// with Alt (terminals send Alt+T as ESC t), so it is never taken for Esc.
// Esc before Esc stays Esc: the second may begin a sequence of its own.
Parse ParseAltKey(std::string_view in) {
  if (in[1] == kEsc) return Parse{Parse::kKey, 1, Named(KeyCode::kEscape)};
  Parse parse = ParseCharacter(in.substr(1));
  if (parse.kind != Parse::kKey) return parse;
  parse.length += 1;
  parse.key.modifiers |= kAlt;
  return parse;
}

Parse ParseFront(std::string_view in, bool reportExpected) {
  if (in[0] == kEsc) {
    if (in.size() == 1) return Parse{Parse::kIncomplete};
    if (in[1] == '[' || in[1] == 'O') return ParseSequence(in, reportExpected);
    return ParseAltKey(in);
  }
  return ParseCharacter(in);
}

// The keys of bytes given back as typed (a sequence no key has, or one cut
// short): each character on its own, an Esc with the character after it
// as that key with Alt, as when typed.
void GiveBack(std::string_view bytes, std::vector<Key>& keys) {
  while (!bytes.empty()) {
    Parse parse = bytes.size() > 1 && bytes[0] == kEsc ? ParseAltKey(bytes) : ParseCharacter(bytes);
    if (parse.kind != Parse::kKey) parse = Parse{Parse::kKey, bytes.size(), Key{KeyCode::kChar, 0xFFFD}};
    keys.push_back(parse.key);
    bytes.remove_prefix(parse.length);
  }
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes, std::vector<Key>& keys) {
  held_.append(bytes);
  Decode(keys);
}

void KeyDecoder::Idle(int sinceLastByteMs, std::vector<Key>& keys) {
  if (held_.empty() || sinceLastByteMs < kEscapePauseMs) return;
  GiveBack(held_, keys);
  held_.clear();
}

void KeyDecoder::Decode(std::vector<Key>& keys) {
  std::string_view in = held_;
  while (!in.empty()) {
    const Parse parse = ParseFront(in, reportExpected_);
    if (parse.kind == Parse::kIncomplete) break;
    if (parse.kind == Parse::kKey) {
      keys.push_back(parse.key);
    } else if (parse.kind == Parse::kReport) {
      report_ = parse.place;
      reportExpected_ = false;
    } else if (parse.kind == Parse::kUnknown) {
      GiveBack(in.substr(0, parse.length), keys);
    }
    in.remove_prefix(parse.length);
  }
  held_.erase(0, held_.size() - in.size());
}

}  // namespace textui
