// One keystroke, as the backends deliver it and the widgets answer it.
#pragma once

#include <cstdint>

#include "textui/core/cell.h"

namespace textui {

enum class KeyCode : std::uint16_t {
  kNone, kChar, kEnter, kEscape, kBackspace, kTab,
  kUp, kDown, kLeft, kRight, kHome, kEnd, kPageUp, kPageDown, kInsert, kDelete,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kEndOfInput,  // plain mode only: standard input ended
  // The mouse, while a widget asked the terminal to report it: the left
  // button pressed, and a step of the wheel.
  kMouseClick, kWheelUp, kWheelDown,
};

// Modifier bits held with a named key, as a terminal reports them.
inline constexpr std::uint8_t kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8;

// One keystroke. Printable characters and control keys (Ctrl-S is ch 0x13)
// are kChar with ch set; everything else is named by its code, with the
// modifiers held (Ctrl+Right is kRight with kCtrl, not Right).
struct Key {
  KeyCode code = KeyCode::kNone;
  char32_t ch = 0;
  std::uint8_t modifiers = 0;
  CursorPlace at{0, 0};  // the mouse's: the screen cell it points at; 0, 0 for the keyboard's
  friend bool operator==(const Key&, const Key&) = default;
};

inline bool FromMouse(const Key& key) {
  return key.code == KeyCode::kMouseClick || key.code == KeyCode::kWheelUp || key.code == KeyCode::kWheelDown;
}

// A key typed with Alt or Meta held (a terminal sends Alt+T as Esc and T):
// a key of its own, which neither the menu, the line editor nor the
// directory pick binds, so that it is never taken for Esc or for the letter.
inline bool HeldAlt(const Key& key) { return (key.modifiers & (kAlt | kMeta)) != 0; }

}  // namespace textui
