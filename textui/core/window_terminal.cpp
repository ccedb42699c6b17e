// Drawing an outside program's terminal output into a screen rectangle.
#include "textui/core/window_terminal.h"

#include <algorithm>

#include "textui/core/screen_buffer.h"

namespace textui {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr int kTabWidth = 8;

// Length of a UTF-8 sequence from its first byte; 0 for a byte that can't start one.
int Utf8Length(unsigned char byte) {
  if (byte >= 0xC2 && byte <= 0xDF) return 2;
  if (byte >= 0xE0 && byte <= 0xEF) return 3;
  if (byte >= 0xF0 && byte <= 0xF4) return 4;
  return 0;
}

// A decoded code point that is neither too long a form, a surrogate, nor past Unicode.
bool ValidCode(char32_t code, char32_t least) {
  return code >= least && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
}

}  // namespace

WindowTerminal::WindowTerminal(int x1, int y1, int x2, int y2, Attr attr, int column, int row)
    : x1_(x1), y1_(y1), width_(x2 - x1 + 1), height_(y2 - y1 + 1), attr_(attr),
      column_(std::clamp(column, x1, x2) - x1), row_(std::clamp(row, y1, y2) - y1) {
  cells_.reserve(static_cast<std::size_t>(width_) * height_);
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) cells_.push_back(TheScreen().Get(x, y));
  }
}

void WindowTerminal::Flush() const {
  ScreenBuffer& screen = TheScreen();
  for (int row = 0; row < height_; ++row) {
    const Cell* line = &cells_[static_cast<std::size_t>((topRow_ + row) % height_) * width_];
    for (int column = 0; column < width_; ++column) screen.Put(x1_ + column, y1_ + row, line[column]);
  }
  screen.cursorColumn = x1_ + column_;
  screen.cursorRow = y1_ + row_;
}

Cell* WindowTerminal::Row(int row) {
  return &cells_[static_cast<std::size_t>((topRow_ + row) % height_) * width_];
}

void WindowTerminal::Feed(std::string_view bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (utf8Missing_ > 0) {
      if ((byte & 0xC0) == 0x80) {
        utf8Code_ = (utf8Code_ << 6) | (byte & 0x3F);
        if (--utf8Missing_ == 0) Print(ValidCode(utf8Code_, utf8Least_) ? utf8Code_ : kReplacement);
        continue;
      }
      // A sequence cut short: show it as one bad character, then read this byte afresh.
      utf8Missing_ = 0;
      Print(kReplacement);
    }
    switch (state_) {
      case State::kText:
        if (byte == 0x1B) {
          state_ = State::kEscape;
        } else if (byte < 0x20 || byte == 0x7F) {
          Control(byte);
        } else if (byte < 0x80) {
          Print(byte);
        } else if (const int length = Utf8Length(byte); length > 0) {
          utf8Missing_ = length - 1;
          utf8Code_ = byte & (0xFF >> (length + 1));
          utf8Least_ = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        } else {
          Print(kReplacement);
        }
        break;
      case State::kEscape: Escape(byte); break;
      case State::kCsi: Csi(byte); break;
      case State::kString:
        // An operating-system or device string runs to BEL or ESC backslash.
        if (byte == 0x07) state_ = State::kText;
        if (byte == 0x1B) state_ = State::kStringEscape;
        break;
      case State::kStringEscape: state_ = byte == '\\' ? State::kText : State::kString; break;
      case State::kCharset: state_ = State::kText; break;
    }
  }
}

void WindowTerminal::Control(unsigned char byte) {
  switch (byte) {
    case '\r':
      column_ = 0;
      wrapPending_ = false;
      break;
    case '\n':
    case 0x0B:
    case 0x0C: LineFeed(); break;
    case '\b':
      if (wrapPending_) {
        wrapPending_ = false;
      } else if (column_ > 0) {
        --column_;
      }
      break;
    case '\t': {
      column_ = std::min((column_ / kTabWidth + 1) * kTabWidth, width_ - 1);
      break;
    }
    default: break;  // BEL and the other controls draw nothing
  }
}

void WindowTerminal::Escape(unsigned char byte) {
  switch (byte) {
    case '[':
      csi_.clear();
      state_ = State::kCsi;
      return;
    case ']':
    case 'P':
    case 'X':
    case '^':
    case '_': state_ = State::kString; return;
    case '(':
    case ')':
    case '*':
    case '+': state_ = State::kCharset; return;
    case 'c':  // full reset: clear the rectangle
      EraseInDisplay(2);
      MoveTo(1, 1);
      break;
    case 'D': LineFeed(); break;
    case 'E':
      column_ = 0;
      LineFeed();
      break;
    default: break;  // other two-byte sequences change nothing drawn here
  }
  state_ = State::kText;
}

void WindowTerminal::Csi(unsigned char byte) {
  if (byte >= 0x20 && byte <= 0x3F) {
    if (csi_.size() < 64) csi_.push_back(static_cast<char>(byte));
    return;
  }
  state_ = State::kText;
  if (byte < 0x40 || byte > 0x7E) return;  // not a final byte: the sequence is dropped
  const bool privateMode = !csi_.empty() && (csi_[0] == '?' || csi_[0] == '>' || csi_[0] == '<' || csi_[0] == '=');
  if (privateMode) return;
  switch (byte) {
    case 'H':
    case 'f': MoveTo(Parameter(1, 1), Parameter(0, 1)); break;
    case 'J': EraseInDisplay(Parameter(0, 0)); break;
    case 'K': EraseInLine(Parameter(0, 0)); break;
    case 'A': MoveTo(column_ + 1, row_ + 1 - Parameter(0, 1)); break;
    case 'B': MoveTo(column_ + 1, row_ + 1 + Parameter(0, 1)); break;
    case 'C': MoveTo(column_ + 1 + Parameter(0, 1), row_ + 1); break;
    case 'D': MoveTo(column_ + 1 - Parameter(0, 1), row_ + 1); break;
    case 'G': MoveTo(Parameter(0, 1), row_ + 1); break;
    default: break;  // colours and modes are not drawn: the rectangle has one attribute
  }
}

// The n-th parameter of the sequence read (semicolon separated); fallback
// when it is missing or 0.
int WindowTerminal::Parameter(std::size_t index, int fallback) const {
  std::size_t start = 0;
  for (std::size_t i = 0; i < index; ++i) {
    start = csi_.find(';', start);
    if (start == std::string::npos) return fallback;
    ++start;
  }
  int value = 0;
  for (std::size_t i = start; i < csi_.size() && csi_[i] >= '0' && csi_[i] <= '9'; ++i) {
    value = std::min(value * 10 + (csi_[i] - '0'), 9999);
  }
  return value == 0 ? fallback : value;
}

void WindowTerminal::Print(char32_t ch) {
  if (wrapPending_) {
    column_ = 0;
    LineFeed();
  }
  Row(row_)[column_] = Cell{ch, attr_};
  if (column_ + 1 < width_) {
    ++column_;
  } else {
    wrapPending_ = true;
  }
}

void WindowTerminal::LineFeed() {
  wrapPending_ = false;
  if (row_ + 1 < height_) {
    ++row_;
  } else {
    ScrollUp();
  }
}

// The top row leaves; the ring turns and the freed row comes back blank at the bottom.
void WindowTerminal::ScrollUp() {
  topRow_ = (topRow_ + 1) % height_;
  FillRows(height_ - 1, height_ - 1);
}

void WindowTerminal::FillRows(int firstRow, int lastRow) {
  for (int row = firstRow; row <= lastRow; ++row) FillInRow(row, 0, width_ - 1);
}

void WindowTerminal::FillInRow(int row, int firstColumn, int lastColumn) {
  Cell* line = Row(row);
  std::fill(line + firstColumn, line + lastColumn + 1, Cell{U' ', attr_});
}

// 0: from the cursor to the end, 1: from the start to the cursor, 2 and 3: all of it.
void WindowTerminal::EraseInDisplay(int mode) {
  if (mode == 0) {
    EraseInLine(0);
    FillRows(row_ + 1, height_ - 1);
  } else if (mode == 1) {
    FillRows(0, row_ - 1);
    EraseInLine(1);
  } else {
    FillRows(0, height_ - 1);
  }
}

void WindowTerminal::EraseInLine(int mode) {
  FillInRow(row_, mode == 0 ? column_ : 0, mode == 1 ? column_ : width_ - 1);
}

// (column, row) counted from 1 inside the rectangle, kept inside it.
void WindowTerminal::MoveTo(int column, int row) {
  column_ = std::clamp(column - 1, 0, width_ - 1);
  row_ = std::clamp(row - 1, 0, height_ - 1);
  wrapPending_ = false;
}

std::string TerminalBytesForKey(Key key) {
  // A character or control key typed with Alt came as Esc before it, and goes on so.
  if ((key.modifiers & kAlt) != 0 && key.code != KeyCode::kEscape) {
    std::string bytes = TerminalBytesForKey(Key{key.code, key.ch, 0});
    if (!bytes.empty() && bytes[0] != '\x1b') return "\x1b" + bytes;
  }
  switch (key.code) {
    case KeyCode::kChar: return EncodeUtf8(std::u32string(1, key.ch));
    case KeyCode::kEnter: return "\r";
    case KeyCode::kEscape: return "\x1b";
    case KeyCode::kBackspace: return "\x7f";
    case KeyCode::kTab: return "\t";
    case KeyCode::kUp: return "\x1b[A";
    case KeyCode::kDown: return "\x1b[B";
    case KeyCode::kRight: return "\x1b[C";
    case KeyCode::kLeft: return "\x1b[D";
    case KeyCode::kHome: return "\x1b[H";
    case KeyCode::kEnd: return "\x1b[F";
    case KeyCode::kPageUp: return "\x1b[5~";
    case KeyCode::kPageDown: return "\x1b[6~";
    case KeyCode::kInsert: return "\x1b[2~";
    case KeyCode::kDelete: return "\x1b[3~";
    case KeyCode::kF1: return "\x1bOP";
    case KeyCode::kF2: return "\x1bOQ";
    case KeyCode::kF3: return "\x1bOR";
    case KeyCode::kF4: return "\x1bOS";
    case KeyCode::kF5: return "\x1b[15~";
    case KeyCode::kF6: return "\x1b[17~";
    case KeyCode::kF7: return "\x1b[18~";
    case KeyCode::kF8: return "\x1b[19~";
    case KeyCode::kF9: return "\x1b[20~";
    case KeyCode::kF10: return "\x1b[21~";
    case KeyCode::kF11: return "\x1b[23~";
    case KeyCode::kF12: return "\x1b[24~";
    case KeyCode::kEndOfInput: return "\x04";
    // The mouse reports to the toolkit, never to the program in the window.
    case KeyCode::kMouseClick:
    case KeyCode::kWheelUp:
    case KeyCode::kWheelDown:
    case KeyCode::kNone: break;
  }
  return {};
}

}  // namespace textui
