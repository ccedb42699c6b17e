// Drawing, scrolling and searching of the viewer.
#include "outside/list/viewer.h"

#include <algorithm>

#include "host/shown_name.h"
#include "textui/core/screen_buffer.h"
#include "textui/platform/hidden_cursor.h"
#include "textui/platform/mouse_reports.h"
#include "textui/platform/toolkit.h"
#include "textui/widgets/line_editor.h"
#include "textui/widgets/text_output.h"
#include "textui/widgets/window.h"

namespace list {

namespace {

using textui::KeyCode;

constexpr char kKeyHelp[] = " \u2191\u2193\u2190\u2192 PgUp PgDn Home End: move   /: search   n: next   q Esc: leave";
constexpr char32_t kCtrlF = 0x06;

// The text cut or padded with blanks to exactly width characters.
std::u32string Fit(std::u32string text, size_t width) {
  text.resize(width, U' ');
  return text;
}

// Maps one character to one character, so a column found in the result is also the column in the
// original line.
std::u32string Upcase(std::u32string_view text) {
  std::u32string upper(text);
  for (char32_t& ch : upper) ch = textui::UpcaseChar(ch);
  return upper;
}

// Rows and columns count from 1 here, while left_ and matchColumn_ count from 0.
void WriteRow(int row, std::u32string_view text, textui::Attr attr, int column = 1) {
  textui::WriteInWindow(textui::EncodeUtf8(text), row, column, attr);
}

}  // namespace

Viewer::Viewer(TextDocument document, std::string title) : document_(std::move(document)), title_(std::move(title)) {
  // Measured on document_, since the parameter has already been moved from. The lines do not
  // change later, so longest_ stays right for MaxLeft.
  for (const auto& line : document_.lines) longest_ = std::max(longest_, static_cast<int>(line.size()));
}

// The last page stays full: with 22 text rows, 100 lines give 78, and 22 lines or fewer give 0.
int Viewer::MaxTop() const { return std::max(0, LineCount() - kTextRows); }
int Viewer::MaxLeft() const { return std::max(0, longest_ - textui::kScreenColumns); }

void Viewer::ScrollTo(int top, int left) {
  top_ = std::clamp(top, 0, MaxTop());
  left_ = std::clamp(left, 0, MaxLeft());
}

std::u32string Viewer::StatusText() const {
  std::string position;
  if (LineCount() == 0) {
    position = "(empty)";
  } else {
    int last = std::min(top_ + kTextRows, LineCount());
    position = "Line " + std::to_string(top_ + 1) + "-" + std::to_string(last) + " of " +
               std::to_string(LineCount()) + "  Col " + std::to_string(left_ + 1);
  }
  std::u32string right = textui::DecodeUtf8(position + " ");
  // One column less than what is left, so a blank stays between a cut name and the position.
  size_t room = textui::kScreenColumns - right.size() - 1;
  std::u32string name = textui::DecodeUtf8(" " + host::ShownName(title_));
  if (name.size() > room) name = name.substr(0, room);
  return Fit(name, textui::kScreenColumns - right.size()) + right;
}

void Viewer::Draw() const {
  WriteRow(kStatusRow, StatusText(), kBarAttr);
  for (int i = 0; i < kTextRows; ++i) {
    int index = top_ + i;
    std::u32string shown;
    if (index < LineCount()) {
      const std::u32string& line = document_.lines[index];
      // A line that ends left of the page stays blank; substr would throw for a start beyond its
      // end.
      if (static_cast<int>(line.size()) > left_) shown = line.substr(left_, textui::kScreenColumns);
    }
    // Padding to the full width overwrites what the row showed before, as Draw does not clear the
    // screen.
    shown = Fit(shown, textui::kScreenColumns);
    int row = kFirstTextRow + i;
    WriteRow(row, shown, kTextAttr);
    // With no match matchLine_ is -1, which no index equals.
    if (index == matchLine_) {
      int start = matchColumn_ - left_;
      // The match is clipped to the page: column 14, length 5 and left_ 16 give -2 to 3, so the
      // first three columns are marked. Scrolled off sideways, it leaves start at or past end and
      // nothing is marked.
      int end = std::min(start + static_cast<int>(textui::DecodeUtf8(searchText_).size()), textui::kScreenColumns);
      start = std::max(start, 0);
      if (start < end) WriteRow(row, std::u32string_view(shown).substr(start, end - start), kMatchAttr, start + 1);
    }
  }
  WriteRow(kMessageRow, Fit(textui::DecodeUtf8(message_.empty() ? kKeyHelp : " " + message_), textui::kScreenColumns),
           kBarAttr);
  textui::GotoXY(1, kMessageRow);
}

bool Viewer::HandleKey(const textui::Key& key) {
  // Cleared before the key is handled, so a message set by this key lasts until the next one.
  message_.clear();
  if (textui::HeldAlt(key)) return true;  // Alt+Q is no Q
  switch (key.code) {
    case KeyCode::kEscape: return false;
    case KeyCode::kUp: ScrollTo(top_ - 1, left_); break;
    case KeyCode::kDown: ScrollTo(top_ + 1, left_); break;
    case KeyCode::kWheelUp: ScrollTo(top_ - kWheelLines, left_); break;
    case KeyCode::kWheelDown: ScrollTo(top_ + kWheelLines, left_); break;
    case KeyCode::kPageUp: ScrollTo(top_ - kTextRows, left_); break;
    case KeyCode::kPageDown: ScrollTo(top_ + kTextRows, left_); break;
    case KeyCode::kHome: ScrollTo(0, 0); break;
    case KeyCode::kEnd: ScrollTo(MaxTop(), left_); break;
    case KeyCode::kLeft: ScrollTo(top_, left_ - kSideStep); break;
    case KeyCode::kRight: ScrollTo(top_, left_ + kSideStep); break;
    case KeyCode::kF3: FindNext(); break;
    case KeyCode::kChar:
      if (key.ch == U'q' || key.ch == U'Q') return false;
      if (key.ch == U'/' || key.ch == U'f' || key.ch == U'F' || key.ch == kCtrlF) AskAndSearch();
      if (key.ch == U'n' || key.ch == U'N') FindNext();
      break;
    default: break;
  }
  return true;
}

void Viewer::AskAndSearch() {
  bool escaped = false;
  // Edited as a copy, so leaving with Escape or an empty field keeps the earlier search text and
  // match.
  std::string text = searchText_;
  WriteRow(kMessageRow, Fit(U"", textui::kScreenColumns), kBarAttr);
  textui::EditRelativeToWindow(false);
  textui::EditForceUpperCase(false);
  textui::ReadLineField(" Search for: ", kMessageRow, 1, textui::kScreenColumns - 14, kBarAttr, kBarAttr, kBarAttr,
                        escaped, text);
  if (escaped || text.empty()) return;
  searchText_ = text;
  // Drops the old match so that the new text is looked for from the top of the page.
  matchLine_ = -1;
  FindNext();
}

void Viewer::FindNext() {
  if (searchText_.empty()) {
    message_ = "No search text yet: press / to give one.";
    return;
  }
  std::u32string wanted = Upcase(textui::DecodeUtf8(searchText_));
  int count = LineCount();
  int startLine = matchLine_ >= 0 ? matchLine_ : top_;
  // One column past the last match, not past its end, so overlapping places count: "aa" is found
  // in "aaa" at 0, then at 1.
  size_t startColumn = matchLine_ >= 0 ? matchColumn_ + 1 : 0;
  // Every line once from the start line on, then back on the start line for
  // the part before the start column.
  for (int step = 0; count > 0 && step <= count; ++step) {
    int index = (startLine + step) % count;
    std::u32string line = Upcase(document_.lines[index]);
    size_t from = step == 0 ? startColumn : 0;
    size_t found = from <= line.size() ? line.find(wanted, from) : std::u32string::npos;
    // Back on the start line, places from startColumn on were tried in the first step. A sole
    // match at column 5 has startColumn 6, so it is found again here.
    if (step == count && found != std::u32string::npos && found >= startColumn) found = std::u32string::npos;
    if (found != std::u32string::npos) {
      if (startLine + step >= count) message_ = "Search went on from the top of the file.";
      ShowMatch(index, static_cast<int>(found));
      return;
    }
  }
  matchLine_ = -1;
  message_ = "Not found: " + searchText_;
}

// Records the match for Draw and moves the page only as far as needed. A line off the page becomes
// the top row, unless ScrollTo holds it back near the end of the file. Sideways, the page returns
// to column 0 if the match fits there, else it starts at the match.
void Viewer::ShowMatch(int line, int column) {
  matchLine_ = line;
  matchColumn_ = column;
  int width = static_cast<int>(textui::DecodeUtf8(searchText_).size());
  int top = top_, left = left_;
  if (line < top_ || line >= top_ + kTextRows) top = line;
  if (column < left_ || column + width > left_ + textui::kScreenColumns) {
    left = column + width <= textui::kScreenColumns ? 0 : column;
  }
  ScrollTo(top, left);
}

void RunViewer(Viewer& viewer) {
  // Nothing to type in but the search line, which shows a cursor of its own.
  const textui::HiddenCursor hidden;
  const textui::MouseReports mouse;  // for the wheel
  textui::ClearScreen();
  do {
    // Each key is followed by a full redraw, so the key handlers need only change the position,
    // match or message.
    viewer.Draw();
  } while (viewer.HandleKey(textui::WaitKeyOrMouse()));
  textui::SetTextAttribute(kTextAttr);
  textui::ClearScreen();
}

}  // namespace list
