// The one-line field editor, and the small text helpers that go with it.
#pragma once

#include <string>
#include <string_view>

#include "textui/core/cell.h"

namespace textui {

// Switches of the editor: off at start, they stay as last set.
void EditForceUpperCase(bool on);    // typed letters become upper case (UpcaseChar)
void EditRelativeToWindow(bool on);  // row and column count inside the top window

// How much of the screen a field takes and how much text it holds.
struct FieldSize {
  int cells;          // its width on the screen
  int maximumLength;  // characters it takes; a longer text scrolls sideways in the cells
};

// Edits text in a field right after the prompt: insert mode, cursor after
// the initial text, a printable first key clears the field, at most
// size.maximumLength characters, shown in size.cells cells that always show
// the cursor. Enter accepts; Esc sets escaped and gives back the initial
// text. Leading and trailing blanks are stripped from the result.
void ReadLineField(std::string_view prompt, int row, int column, FieldSize size, Attr promptAttr, Attr textAttr,
                   Attr controlAttr, bool& escaped, std::string& text);
// The same in a field of maximumLength cells.
void ReadLineField(std::string_view prompt, int row, int column, int maximumLength, Attr promptAttr,
                   Attr textAttr, Attr controlAttr, bool& escaped, std::string& text);

// Upper case of a character, code page 437 letters included.
char32_t UpcaseChar(char32_t ch);
// The text without its leading and trailing characters of code 32 or less.
std::string TrimBlanks(std::string_view text);

}  // namespace textui
