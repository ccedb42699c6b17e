// The one-line field editor (ReadLineField), its switches, and the small
// text helpers UpcaseChar and TrimBlanks.
#include "textui/widgets/line_editor.h"

#include <algorithm>

#include "textui/core/cp437.h"
#include "textui/core/screen_buffer.h"
#include "textui/platform/toolkit.h"
#include "textui/platform/toolkit_state.h"

namespace textui {

namespace {

// Lower-case letters of code page 437 above ASCII and their upper-case
// forms in the same code page. Letters whose upper case the code page
// lacks (â, à, ê, ...) stay as they are.
constexpr std::pair<std::uint8_t, std::uint8_t> kCp437UpperCase[] = {
    {0x81, 0x9A},  // ü Ü
    {0x82, 0x90},  // é É
    {0x84, 0x8E},  // ä Ä
    {0x86, 0x8F},  // å Å
    {0x87, 0x80},  // ç Ç
    {0x91, 0x92},  // æ Æ
    {0x94, 0x99},  // ö Ö
    {0xA4, 0xA5},  // ñ Ñ
};

bool Printable(char32_t ch) { return ch >= 0x20 && ch != 0x7F && !(ch >= 0x80 && ch < 0xA0); }

// The field's text and cursor, and what the keys do to them.
class Field {
 public:
  enum class Outcome { kEditing, kAccepted, kEscaped };

  Field(std::u32string text, const FieldSize& size)
      : text_(std::move(text)), maximum_(static_cast<std::size_t>(std::max(size.maximumLength, 0))),
        cells_(static_cast<std::size_t>(std::max(size.cells, 1))) {
    if (text_.size() > maximum_) text_.resize(maximum_);
    cursor_ = text_.size();
    KeepCursorInView();
  }

  Outcome Apply(const Key& key, bool upperCase) {
    if (HeldAlt(key)) return Outcome::kEditing;  // unbound: it changes nothing, not even the first-key rule
    const bool first = first_;
    first_ = false;
    switch (key.code) {
      case KeyCode::kEnter: return Outcome::kAccepted;
      case KeyCode::kEscape:
      case KeyCode::kEndOfInput: return Outcome::kEscaped;
      case KeyCode::kLeft: if (cursor_ > 0) --cursor_; break;
      case KeyCode::kRight: if (cursor_ < text_.size()) ++cursor_; break;
      case KeyCode::kHome: cursor_ = 0; break;
      case KeyCode::kEnd: cursor_ = text_.size(); break;
      case KeyCode::kInsert: insert_ = !insert_; break;
      case KeyCode::kBackspace:
        if (cursor_ > 0) text_.erase(--cursor_, 1);
        break;
      case KeyCode::kDelete:
        if (cursor_ < text_.size()) text_.erase(cursor_, 1);
        break;
      case KeyCode::kChar:
        if (!Printable(key.ch)) break;
        if (first) text_.clear(), cursor_ = 0;
        Type(upperCase ? UpcaseChar(key.ch) : key.ch);
        break;
      default: break;
    }
    KeepCursorInView();
    return Outcome::kEditing;
  }

  const std::u32string& text() const { return text_; }
  // The part of the text in the cells, and the cursor's cell (0 is the first).
  std::u32string_view Shown() const { return std::u32string_view(text_).substr(firstShown_, cells_); }
  std::size_t CursorCell() const { return cursor_ - firstShown_; }

 private:
  // A text that fits shows whole, the cursor after it even on the cell
  // past the field. A longer one scrolls so that the cursor stays on a
  // cell of the field, and no cell at the end stays blank while text is
  // hidden on the left (but the one for the cursor after the text).
  void KeepCursorInView() {
    if (text_.size() <= cells_) {
      firstShown_ = 0;
      return;
    }
    firstShown_ = std::min({firstShown_, cursor_, text_.size() + 1 - cells_});
    if (cursor_ >= firstShown_ + cells_) firstShown_ = cursor_ - cells_ + 1;
  }

  void Type(char32_t ch) {
    if (!insert_ && cursor_ < text_.size()) {
      text_[cursor_++] = ch;
    } else if (text_.size() < maximum_) {
      text_.insert(cursor_++, 1, ch);
    }
  }

  std::u32string text_;
  std::size_t maximum_;
  std::size_t cells_;
  std::size_t cursor_ = 0;
  std::size_t firstShown_ = 0;
  bool insert_ = true;
  bool first_ = true;
};

// Where the field is drawn: the prompt's first cell and the area it is cut to.
struct Placement {
  int column, row;
  Region area;
};

void DrawField(const Placement& at, int fieldColumn, int width, std::u32string_view text, Attr textAttr,
               Attr controlAttr) {
  ScreenBuffer& screen = TheScreen();
  for (int i = 0; i < width; ++i) {
    const int column = fieldColumn + i;
    if (column > at.area.x2) break;
    Cell cell{U' ', textAttr};
    if (i < static_cast<int>(text.size())) {
      const char32_t ch = text[i];
      cell = Cell{VisibleGlyph(ch), Printable(ch) ? textAttr : controlAttr};
    }
    screen.Put(column, at.row, cell);
  }
}

}  // namespace

void EditForceUpperCase(bool on) { Toolkit().editUpperCase = on; }
void EditRelativeToWindow(bool on) { Toolkit().editRelativeToWindow = on; }

void ReadLineField(std::string_view prompt, int row, int column, FieldSize size, Attr promptAttr, Attr textAttr,
                   Attr controlAttr, bool& escaped, std::string& text) {
  const ToolkitState& state = Toolkit();
  Placement at{column, row, Region{}};
  if (state.editRelativeToWindow) {
    at.area = TopWindowInside();
    at.column = at.area.x1 + column - 1;
    at.row = at.area.y1 + row - 1;
  }
  ScreenBuffer& screen = TheScreen();
  const std::u32string promptText = DecodeUtf8(prompt);
  for (std::size_t i = 0; i < promptText.size() && at.column + static_cast<int>(i) <= at.area.x2; ++i) {
    screen.Put(at.column + static_cast<int>(i), at.row, Cell{VisibleGlyph(promptText[i]), promptAttr});
  }
  const int fieldColumn = at.column + static_cast<int>(promptText.size());
  const int width = std::max(size.cells, 0);

  const int savedColumn = screen.cursorColumn, savedRow = screen.cursorRow;
  const bool savedVisible = screen.cursorVisible;
  Field field(DecodeUtf8(text), size);
  Field::Outcome outcome = Field::Outcome::kEditing;
  while (outcome == Field::Outcome::kEditing) {
    DrawField(at, fieldColumn, width, field.Shown(), textAttr, controlAttr);
    screen.cursorColumn = std::min(fieldColumn + static_cast<int>(field.CursorCell()), at.area.x2);
    screen.cursorRow = at.row;
    screen.cursorVisible = true;
    outcome = field.Apply(WaitKey(), state.editUpperCase);
  }
  escaped = outcome == Field::Outcome::kEscaped;
  if (escaped) {
    DrawField(at, fieldColumn, width, DecodeUtf8(text), textAttr, controlAttr);
  } else {
    text = TrimBlanks(EncodeUtf8(field.text()));
  }
  screen.cursorColumn = savedColumn;
  screen.cursorRow = savedRow;
  screen.cursorVisible = savedVisible;
}

void ReadLineField(std::string_view prompt, int row, int column, int maximumLength, Attr promptAttr,
                   Attr textAttr, Attr controlAttr, bool& escaped, std::string& text) {
  ReadLineField(prompt, row, column, FieldSize{maximumLength, maximumLength}, promptAttr, textAttr, controlAttr,
                escaped, text);
}

char32_t UpcaseChar(char32_t ch) {
  if (ch >= U'a' && ch <= U'z') return ch - U'a' + U'A';
  if (ch < 0x80) return ch;
  const std::optional<std::uint8_t> byte = Cp437Byte(ch);
  if (!byte) return ch;
  for (const auto& [lower, upper] : kCp437UpperCase) {
    if (*byte == lower) return Cp437Glyph(upper);
  }
  return ch;
}

std::string TrimBlanks(std::string_view text) {
  // Codes of 32 and below are single bytes in UTF-8, so bytes can be trimmed.
  std::size_t first = 0, last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= 32) ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= 32) --last;
  return std::string(text.substr(first, last - first));
}

}  // namespace textui
