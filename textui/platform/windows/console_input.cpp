#include "textui/platform/windows/console_input.h"

#include <algorithm>
#include <optional>

namespace textui {

namespace {

// The key a virtual-key code names on its own, whatever character it types.
std::optional<KeyCode> NamedKey(WORD virtualKey) {
  switch (virtualKey) {
    case VK_UP: return KeyCode::kUp;
    case VK_DOWN: return KeyCode::kDown;
    case VK_LEFT: return KeyCode::kLeft;
    case VK_RIGHT: return KeyCode::kRight;
    case VK_HOME: return KeyCode::kHome;
    case VK_END: return KeyCode::kEnd;
    case VK_PRIOR: return KeyCode::kPageUp;
    case VK_NEXT: return KeyCode::kPageDown;
    case VK_INSERT: return KeyCode::kInsert;
    case VK_DELETE: return KeyCode::kDelete;
    case VK_RETURN: return KeyCode::kEnter;
    case VK_ESCAPE: return KeyCode::kEscape;
    case VK_BACK: return KeyCode::kBackspace;
    case VK_TAB: return KeyCode::kTab;
    default: break;
  }
  if (virtualKey >= VK_F1 && virtualKey <= VK_F12) {
    return static_cast<KeyCode>(static_cast<int>(KeyCode::kF1) + (virtualKey - VK_F1));
  }
  return std::nullopt;
}

std::uint8_t ModifiersHeld(DWORD state) {
  std::uint8_t modifiers = 0;
  if (state & SHIFT_PRESSED) modifiers |= kShift;
  if (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) modifiers |= kAlt;
  if (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) modifiers |= kCtrl;
  return modifiers;
}

// Enter, Esc, Backspace and Tab keep only what a terminal can tell of them:
// Alt (sent as an Esc before the key) and, for Tab, Shift (back-tab). So
// the widgets see Shift+Enter as Enter on either platform.
std::uint8_t ModifiersOf(KeyCode code, DWORD state) {
  const std::uint8_t held = ModifiersHeld(state);
  switch (code) {
    case KeyCode::kEnter:
    case KeyCode::kEscape:
    case KeyCode::kBackspace: return held & kAlt;
    case KeyCode::kTab: return held & (kAlt | kShift);
    default: return held;
  }
}

// Ctrl and Alt held together are AltGr on many keyboards: the character it
// types is the key, not Alt with it.
bool AltGraph(DWORD state) {
  return (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) && (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED));
}

}  // namespace

void ConsoleInput::Translate(const INPUT_RECORD& record, std::vector<Key>& keys) {
  if (record.EventType == KEY_EVENT) TranslateKey(record.Event.KeyEvent, keys);
  if (record.EventType == MOUSE_EVENT) TranslateMouse(record.Event.MouseEvent, keys);
}

bool ConsoleInput::TakeCharacter(WCHAR unit, char32_t& ch) {
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    highSurrogate_ = unit;
    return false;
  }
  const WCHAR high = highSurrogate_;
  highSurrogate_ = 0;
  if (unit >= 0xDC00 && unit <= 0xDFFF) {
    if (high == 0) return false;  // half a character: nothing anyone typed
    ch = 0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) + (unit - 0xDC00);
    return true;
  }
  ch = unit;
  return true;
}

void ConsoleInput::TranslateKey(const KEY_EVENT_RECORD& event, std::vector<Key>& keys) {
  const WCHAR unit = event.uChar.UnicodeChar;
  Key key;
  if (!event.bKeyDown) {
    // A character composed on the numeric pad with Alt comes as Alt is let go.
    if (event.wVirtualKeyCode != VK_MENU || unit == 0) return;
    if (!TakeCharacter(unit, key.ch)) return;
    key.code = KeyCode::kChar;
    keys.push_back(key);
    return;
  }
  const DWORD state = event.dwControlKeyState;
  if (const std::optional<KeyCode> named = NamedKey(event.wVirtualKeyCode)) {
    key = Key{*named, 0, ModifiersOf(*named, state)};
  } else if (unit != 0) {
    if (!TakeCharacter(unit, key.ch)) return;
    key.code = KeyCode::kChar;
    // A control character (Ctrl-S is 0x13) says Ctrl by itself, as on a terminal.
    if ((state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) && !AltGraph(state)) key.modifiers = kAlt;
  } else {
    return;  // Shift, Ctrl, Alt, Caps Lock and the like alone
  }
  for (WORD repeat = 0; repeat < std::max<WORD>(event.wRepeatCount, 1); ++repeat) keys.push_back(key);
}

void ConsoleInput::TranslateMouse(const MOUSE_EVENT_RECORD& event, std::vector<Key>& keys) const {
  Key key;
  key.at = CursorPlace{event.dwMousePosition.X - origin_.X + 1, event.dwMousePosition.Y - origin_.Y + 1};
  if (event.dwEventFlags == MOUSE_WHEELED) {
    // The wheel's step is the high word of the button state, signed: up is positive.
    const auto step = static_cast<SHORT>(HIWORD(event.dwButtonState));
    if (step == 0) return;
    key.code = step > 0 ? KeyCode::kWheelUp : KeyCode::kWheelDown;
  } else if (event.dwEventFlags == 0 && (event.dwButtonState & FROM_LEFT_1ST_BUTTON_PRESSED)) {
    key.code = KeyCode::kMouseClick;  // a press; a release has no button held
  } else {
    return;
  }
  if (key.at.column < 1 || key.at.row < 1) return;  // outside the picture
  keys.push_back(key);
}

}  // namespace textui
