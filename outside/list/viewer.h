// The full-screen viewer: a status row with the file name and position, a
// page of text that scrolls in every direction, a search, and a row for key
// help and messages. It draws through the toolkit only, so tests run it on
// the memory backend.
#pragma once

#include <string>

#include "outside/list/text_document.h"
#include "textui/core/cell.h"
#include "textui/core/key.h"

namespace list {

// Screen rows of the viewer; nothing is drawn on row 25, which a terminal of
// 24 rows does not show.
inline constexpr int kStatusRow = 1;
inline constexpr int kFirstTextRow = 2;
inline constexpr int kLastTextRow = 23;
inline constexpr int kMessageRow = 24;
inline constexpr int kTextRows = kLastTextRow - kFirstTextRow + 1;
// Columns moved by one Left or Right.
inline constexpr int kSideStep = 8;
// Lines moved by one step of the mouse wheel.
inline constexpr int kWheelLines = 3;

inline constexpr textui::Attr kBarAttr = 0x70;    // black on light grey
inline constexpr textui::Attr kTextAttr = 0x07;   // light grey on black
inline constexpr textui::Attr kMatchAttr = 0x1E;  // yellow on blue

class Viewer {
 public:
  Viewer(TextDocument document, std::string title);

  // Draws the whole screen from the present position.
  void Draw() const;
  // Handles one key; false when the key leaves the viewer.
  bool HandleKey(const textui::Key& key);

  int TopLine() const { return top_; }     // 0-based index of the first line shown
  int LeftColumn() const { return left_; }  // 0-based first display column shown

 private:
  int LineCount() const { return static_cast<int>(document_.lines.size()); }
  int MaxTop() const;
  int MaxLeft() const;
  void ScrollTo(int top, int left);
  // Asks for a text, then finds it.
  void AskAndSearch();
  // Finds the next place of the search text after the last match (or from
  // the top of the page), wrapping at the end of the file.
  void FindNext();
  void ShowMatch(int line, int column);
  std::u32string StatusText() const;

  TextDocument document_;
  std::string title_;
  int top_ = 0;
  int left_ = 0;
  int longest_ = 0;
  std::string searchText_;
  int matchLine_ = -1;  // -1: no match shown
  int matchColumn_ = 0;
  std::string message_;  // replaces the key help until the next key
};

// Draws and handles keys until the user leaves; the screen is cleared then.
void RunViewer(Viewer& viewer);

}  // namespace list
