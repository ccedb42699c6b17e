// Turns the console's input records into the toolkit's keys. The console
// names keys by virtual-key code and carries the character typed, so no
// byte sequence has to be decoded: a named key keeps the modifiers held
// (Ctrl+Right is not Right), a character typed with Alt is that character
// with Alt (never Esc or the letter alone), and AltGr (Ctrl and Alt held
// together) gives the plain character it types.
#pragma once

#include <windows.h>

#include <vector>

#include "textui/core/key.h"

namespace textui {

class ConsoleInput {
 public:
  // The console cell shown at the screen's top-left (mouse positions are
  // counted from it).
  void SetOrigin(COORD origin) { origin_ = origin; }

  // Appends the keys of one record: a key pressed (as often as it repeats),
  // a character typed on the numeric pad with Alt (it comes as Alt is let
  // go), a left click or a wheel step. Other records give nothing.
  void Translate(const INPUT_RECORD& record, std::vector<Key>& keys);

 private:
  void TranslateKey(const KEY_EVENT_RECORD& event, std::vector<Key>& keys);
  void TranslateMouse(const MOUSE_EVENT_RECORD& event, std::vector<Key>& keys) const;
  // The character of a UTF-16 unit, or none yet (the first half of a pair).
  bool TakeCharacter(WCHAR unit, char32_t& ch);

  COORD origin_{0, 0};
  WCHAR highSurrogate_ = 0;  // the first half of a character beyond the 16-bit range
};

}  // namespace textui
