// The plain-line backend: for a program whose standard output is not a
// terminal. Text output and window text go to standard output as lines,
// nothing is drawn, and a key is read from the terminal (/dev/tty), never
// from standard input; with no terminal a window does not wait. The text of
// a window waiting for a key is shown on that terminal as well when
// standard output goes elsewhere.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "textui/core/backend.h"

namespace textui {

// What a plain-line backend does beside the Backend's part: the toolkit
// finds it on the backend it starts on, and then prints windows' text as
// lines instead of drawing them.
class PlainLines {
 public:
  virtual ~PlainLines() = default;
  // Writes one line of text to standard output.
  virtual void PrintLine(std::string_view utf8) = 0;
  // Before a key is awaited: the text of the window that waits, shown on
  // the terminal for a user who types the key but can't see standard output.
  virtual void ShowForKeyWait(const std::vector<std::string>& utf8Rows) = 0;
};

std::shared_ptr<Backend> MakePlainBackend();

}  // namespace textui
