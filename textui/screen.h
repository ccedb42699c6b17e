// The toolkit's screen: an 80 x 25 grid of cells (a character and a DOS
// attribute byte), the active region, the text attribute, the cursor, plain
// text output and the keyboard. One screen per program, reached through
// these free functions; a backend (terminal, plain lines, or memory for
// tests) shows it and supplies the keys.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace textui {

using Attr = std::uint8_t;  // low nibble foreground, high nibble background, bit 7 blink

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;

struct Cell {
  char32_t ch = U' ';  // a Unicode code point (code page 437 glyphs as their Unicode characters)
  Attr attr = 0x07;
};

enum class KeyCode : std::uint16_t {
  kNone, kChar, kEnter, kEscape, kBackspace, kTab,
  kUp, kDown, kLeft, kRight, kHome, kEnd, kPageUp, kPageDown, kInsert, kDelete,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kEndOfInput,  // plain mode only: standard input ended
};

// One keystroke. Printable characters and control keys (Ctrl-S is ch 0x13)
// are kChar with ch set; everything else is named by its code.
struct Key {
  KeyCode code = KeyCode::kNone;
  char32_t ch = 0;
  friend bool operator==(const Key&, const Key&) = default;
};

class Backend;

enum class ScreenMode {
  kFullScreen,          // needs a terminal of at least 80 x 24 (trovex, list)
  kFullScreenOrPlain,   // plain text lines when standard output is not a terminal (trovexcl)
};

enum class StartResult { kStarted, kNoTerminal, kTerminalTooSmall };

// Starts the toolkit on the terminal (or plain lines, as the mode allows).
// On failure nothing is changed; the caller reports it.
StartResult StartToolkit(ScreenMode mode);
// Starts the toolkit on a given backend (tests pass a MemoryBackend).
void StartToolkitOn(std::shared_ptr<Backend> backend);
// Puts the terminal back as it was found; safe to call twice.
void StopToolkit();
// True when the toolkit draws plain lines (no terminal).
bool PlainMode();

int ScreenColumns();
int ScreenRows();

Attr TextAttribute();
void SetTextAttribute(Attr attr);

// Blanks the active region (the whole screen when no window is open) in the
// text attribute and puts the cursor at its top-left corner.
void ClearScreen();

// Plain text output at the cursor in the text attribute: "\n" ends a line,
// the active region scrolls up when the cursor passes its last row.
void WriteText(std::string_view utf8);
void WriteLine(std::string_view utf8);

// The cursor, 1-based, relative to the active region.
void GotoXY(int column, int row);
int WhereX();
int WhereY();

// Waits for one keystroke.
Key WaitKey();

// Takes the screen back after an outside program ran on it: the active
// region becomes the whole screen, and the terminal's picture is no longer
// trusted. What the program left stays visible until the toolkit draws over
// it; every cell drawn from now on is sent, changed or not.
void ResetScreenAfterRun();

// Sends what changed to the backend now (the toolkit also does this before
// waiting for a key).
void Refresh();

}  // namespace textui
