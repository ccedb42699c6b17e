// Text for and from the console: UTF-8 written on it, a pipe's bytes read
// as UTF-8.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace textui {

// Writes UTF-8 text on a console screen buffer at its cursor; false when
// the console took not all of it.
bool WriteConsoleText(HANDLE console, std::string_view utf8);

// What a program writes into a pipe, as UTF-8. Console programs write there
// in the console's OEM code page (cmd.exe's "dir" does) or in UTF-8: a piece
// that is valid UTF-8 stays as it is, another is read in the OEM code page.
// A character cut at the end of a piece waits for the rest, unless the
// piece is the last.
class PipeText {
 public:
  std::string Decode(std::string_view bytes, bool last = false);

 private:
  std::string held_;  // the start of a UTF-8 character cut at the end of the last piece
};

}  // namespace textui
