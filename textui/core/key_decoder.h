// The key decoder: turns the bytes a terminal sends into keys. It is pure:
// bytes and the time passed since the last byte go in, keys come out; it
// reads no file and no clock. It knows the xterm, VT220, rxvt and Linux
// console sequences; a sequence it does not know is given back as the
// keys of its bytes, never swallowed. Esc followed at once by another
// character is that character with Alt; Esc alone is Esc after a pause.
// An xterm SGR mouse report is a mouse key (a left click or a wheel step)
// or, for what no widget answers, nothing at all.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "textui/core/cell.h"
#include "textui/core/key.h"

namespace textui {

// How long a lone Esc (or any unfinished sequence) waits for more bytes
// before it counts as typed on its own, in milliseconds.
inline constexpr int kEscapePauseMs = 50;

class KeyDecoder {
 public:
  // Takes the bytes just read and appends the keys they complete to keys.
  void Feed(std::string_view bytes, std::vector<Key>& keys);
  // No byte came for sinceLastByteMs milliseconds since the last Feed: once
  // that reaches kEscapePauseMs, held bytes are given out (a lone Esc as
  // Esc, a cut sequence as the keys of its bytes).
  void Idle(int sinceLastByteMs, std::vector<Key>& keys);
  // True while bytes are held waiting for more.
  bool Holding() const { return !held_.empty(); }

  // The terminal was asked where its cursor is (CSI 6 n): the next
  // "CSI row ; column R" is its answer, not a key (Shift+F3 and the like
  // send the same bytes), however late it comes.
  void ExpectCursorReport() { reportExpected_ = true; }
  // The answer, once it came; nullopt before.
  std::optional<CursorPlace> TakeCursorReport() { return std::exchange(report_, std::nullopt); }

 private:
  void Decode(std::vector<Key>& keys);

  std::string held_;
  bool reportExpected_ = false;
  std::optional<CursorPlace> report_;
};

}  // namespace textui
