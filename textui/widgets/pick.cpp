// The directory pick: lists the subdirectories of the current directory in
// a framed window, in columns, and walks into the highlighted one on Enter.
#include "textui/widgets/pick.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "host/dos_path.h"
#include "host/shown_name.h"
#include "textui/core/screen_buffer.h"
#include "textui/platform/hidden_cursor.h"
#include "textui/platform/mouse_reports.h"
#include "textui/platform/toolkit.h"
#include "textui/widgets/line_editor.h"
#include "textui/widgets/window.h"

namespace textui {

namespace {

constexpr int kLastUsableRow = 24;  // a 24-row terminal shows no more
constexpr int kLeastNameWidth = 12;  // room for a DOS 8.3 name

// The subdirectories of the current directory: ".." first unless at a root
// (even when the directory can't be read, so the user can always go back),
// then what the lister gives in ascending byte order.
std::vector<std::string> ListSubdirectories(const DirectoryLister& lister) {
  std::vector<std::string> names = lister();
  std::sort(names.begin(), names.end());
  const std::string current = host::CurrentDirectory();
  if (current.size() > 3) names.insert(names.begin(), "..");  // "C:\" is the root
  return names;
}

// Where the window goes and how it is cut into cells of names.
struct PickLayout {
  int left = 1, top = 1, right = 1, bottom = 1;
  int nameColumns = 1;
  int cellWidth = 1;    // a name with one blank either side
  int visibleRows = 1;  // rows of names the window shows at once
};

PickLayout LayOut(const std::vector<std::string>& names, const std::u32string& title, int column, int topRow,
                  int bottomRow, int nameColumns) {
  PickLayout layout;
  layout.nameColumns = std::max(nameColumns, 1);
  layout.left = std::clamp(column, 1, ScreenColumns() - 2);
  layout.top = std::clamp(topRow, 1, kLastUsableRow - 2);
  const int room = ScreenColumns() - layout.left - 1;  // inside width at most, right frame on the last column
  int widest = kLeastNameWidth;
  for (const std::string& name : names) widest = std::max(widest, static_cast<int>(DecodeUtf8(name).size()));
  layout.cellWidth = std::min(widest + 2, std::max(room / layout.nameColumns, 3));
  const int inside = std::min(room, std::max(layout.cellWidth * layout.nameColumns, static_cast<int>(title.size())));
  layout.right = layout.left + inside + 1;
  // A bottom row at or above the top sets no bound, but the window always stays on the screen.
  const int lowest = bottomRow > topRow ? std::min(bottomRow, kLastUsableRow) : kLastUsableRow;
  const int rowsNeeded = std::max(1, (static_cast<int>(names.size()) + layout.nameColumns - 1) / layout.nameColumns);
  layout.visibleRows = std::min(rowsNeeded, std::max(lowest - layout.top - 1, 1));
  layout.bottom = layout.top + layout.visibleRows + 1;
  return layout;
}

// The title: the full path, its tail kept when it is wider than the window.
std::u32string TitleFor(const std::string& path, int room) {
  std::u32string title = DecodeUtf8(host::ShownName(path));
  if (static_cast<int>(title.size()) > room && room > 1) title = U"…" + title.substr(title.size() - (room - 1));
  return title;
}

// One listing on the screen: its window, the names and the highlight.
class PickView {
 public:
  PickView(std::vector<std::string> names, PickLayout layout, const PickColours& colours)
      : names_(std::move(names)), layout_(layout), colours_(colours) {}

  void Draw() const {
    const int first = firstRow_ * layout_.nameColumns;
    for (int row = 0; row < layout_.visibleRows; ++row) {
      for (int column = 0; column < layout_.nameColumns; ++column) {
        const int index = first + row * layout_.nameColumns + column;
        DrawCell(index, layout_.left + 1 + column * layout_.cellWidth, layout_.top + 1 + row);
      }
    }
  }

  // Moves the highlight by delta entries, kept inside the list, scrolling it into view.
  void Move(int delta) {
    const int count = static_cast<int>(names_.size());
    if (count == 0) return;
    highlighted_ = std::clamp(highlighted_ + delta, 0, count - 1);
    const int row = highlighted_ / layout_.nameColumns;
    if (row < firstRow_) firstRow_ = row;
    if (row >= firstRow_ + layout_.visibleRows) firstRow_ = row - layout_.visibleRows + 1;
    Draw();
  }

  // Moves the highlight to the next entry after it whose name begins with
  // the letter (case ignored), from the top again past the last one.
  void JumpToLetter(char32_t letter) {
    const int count = static_cast<int>(names_.size());
    const char32_t wanted = UpcaseChar(letter);
    for (int step = 1; step <= count; ++step) {
      const int index = (highlighted_ + step) % count;
      const std::u32string name = DecodeUtf8(names_[index]);
      if (!name.empty() && UpcaseChar(name[0]) == wanted) {
        MoveTo(index);
        return;
      }
    }
  }

  // The entry shown in the cell, if any.
  std::optional<int> EntryAt(CursorPlace cell) const {
    const int row = cell.row - (layout_.top + 1), offset = cell.column - (layout_.left + 1);
    if (row < 0 || row >= layout_.visibleRows || offset < 0 || cell.column >= layout_.right) return std::nullopt;
    const int column = offset / layout_.cellWidth;
    if (column >= layout_.nameColumns) return std::nullopt;
    const int index = (firstRow_ + row) * layout_.nameColumns + column;
    if (index >= static_cast<int>(names_.size())) return std::nullopt;
    return index;
  }
  void MoveTo(int index) { Move(index - highlighted_); }

  int PageEntries() const { return layout_.visibleRows * layout_.nameColumns; }
  int Columns() const { return layout_.nameColumns; }
  const std::string* Highlighted() const { return names_.empty() ? nullptr : &names_[highlighted_]; }

 private:
  void DrawCell(int index, int x, int y) const {
    std::u32string text(static_cast<std::size_t>(layout_.cellWidth), U' ');
    Attr attr = colours_.file;
    if (index < static_cast<int>(names_.size())) {
      std::u32string name = DecodeUtf8(host::ShownName(names_[index]));
      // A name cut to fit ends in an ellipsis, so it is not taken for the whole name.
      const std::size_t room = text.size() - 2;
      if (name.size() > room && room > 1) name = name.substr(0, room - 1) + U"…";
      text.replace(1, std::min(name.size(), room), name, 0, room);
      attr = index == highlighted_ ? colours_.highlightedDirectory : colours_.directory;
    }
    TheScreen().PutText(x, y, text.substr(0, std::max(0, layout_.right - x)), attr);
  }

  std::vector<std::string> names_;
  PickLayout layout_;
  PickColours colours_;
  int highlighted_ = 0;
  int firstRow_ = 0;  // first row of names shown
};

enum class PickEnd { kEscaped, kEntered, kFailed };

// Closes the pick's window and makes the highlighted directory current.
PickEnd EnterHighlighted(const PickView& view) {
  const std::string target = *view.Highlighted();
  CloseTopWindow();
  const bool entered = target == ".." ? host::ChangeDirectory("..") == 0 : host::EnterSubdirectory(target).has_value();
  return entered ? PickEnd::kEntered : PickEnd::kFailed;
}

// Shows the current directory's listing and handles keys until Esc, Enter
// on an entry or a click on one (which is then entered), or a failure.
PickEnd PickOnce(int column, int topRow, int bottomRow, int nameColumns, const PickColours& colours,
                 const DirectoryLister& lister) {
  std::vector<std::string> names = ListSubdirectories(lister);
  const std::u32string title = TitleFor(host::CurrentDirectory(), ScreenColumns() - std::clamp(column, 1, 78) - 1);
  const PickLayout layout = LayOut(names, title, column, topRow, bottomRow, nameColumns);
  if (!OpenFramedWindow(layout.left, layout.top, layout.right, layout.bottom, colours.file, colours.frame,
                        colours.title, EncodeUtf8(title))) {
    return PickEnd::kFailed;
  }
  PickView view(std::move(names), layout, colours);
  view.Draw();
  for (;;) {
    const Key key = WaitKeyOrMouse();
    if (HeldAlt(key)) continue;
    switch (key.code) {
      case KeyCode::kEscape: CloseTopWindow(); return PickEnd::kEscaped;
      case KeyCode::kEnter:
        if (view.Highlighted() != nullptr) return EnterHighlighted(view);
        break;
      case KeyCode::kMouseClick:
        if (const std::optional<int> entry = view.EntryAt(key.at)) {
          view.MoveTo(*entry);
          return EnterHighlighted(view);
        }
        break;
      case KeyCode::kWheelUp: view.Move(-view.Columns()); break;
      case KeyCode::kWheelDown: view.Move(view.Columns()); break;
      case KeyCode::kLeft: view.Move(-1); break;
      case KeyCode::kRight: view.Move(1); break;
      case KeyCode::kUp: view.Move(-view.Columns()); break;
      case KeyCode::kDown: view.Move(view.Columns()); break;
      case KeyCode::kPageUp: view.Move(-view.PageEntries()); break;
      case KeyCode::kPageDown: view.Move(view.PageEntries()); break;
      case KeyCode::kHome: view.Move(-1 << 30); break;
      case KeyCode::kEnd: view.Move(1 << 30); break;
      case KeyCode::kChar: view.JumpToLetter(key.ch); break;
      default: break;
    }
  }
}

}  // namespace

bool PickDirectory(std::string_view pattern, int column, int topRow, int bottomRow, int nameColumns,
                   const PickColours& colours, const DirectoryLister& lister) {
  if (!pattern.empty() && host::ChangeDirectory(pattern) != 0) return false;
  const HiddenCursor hidden;
  const MouseReports mouse;
  PickEnd end = PickEnd::kEntered;
  while (end == PickEnd::kEntered) end = PickOnce(column, topRow, bottomRow, nameColumns, colours, lister);
  return end == PickEnd::kEscaped;
}

}  // namespace textui
