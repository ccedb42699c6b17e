// The one-line field editor, and the small text helpers that go with it.
#pragma once

#include <string>
#include <string_view>

#include "textui/core/cell.h"

namespace textui {

// Switches of the editor: off at start, they stay as last set.
void EditForceUpperCase(bool on);    // typed letters become upper case (UpcaseChar)
void EditRelativeToWindow(bool on);  // row and column count inside the top window

// Edits text in a field right after the prompt: insert mode, cursor after
// the initial text, a printable first key clears the field, at most
// maximumLength characters. Enter accepts; Esc sets escaped and gives back
// the initial text. Leading and trailing blanks are stripped from the result.
void ReadLineField(std::string_view prompt, int row, int column, int maximumLength, Attr promptAttr,
                   Attr textAttr, Attr controlAttr, bool& escaped, std::string& text);

// Upper case of a character, code page 437 letters included.
char32_t UpcaseChar(char32_t ch);
// The text without its leading and trailing characters of code 32 or less.
std::string TrimBlanks(std::string_view text);

}  // namespace textui
