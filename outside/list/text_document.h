// A text file split into display lines for the viewer: CR LF or LF line
// ends, tabs expanded to every eighth column, other control characters shown
// as visible marks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace list {

inline constexpr int kTabWidth = 8;

struct TextDocument {
  std::vector<std::u32string> lines;  // display text of each line, tabs already expanded
};

// Splits UTF-8 text into display lines. A final line end does not start an
// extra empty line; an empty text has no lines.
TextDocument SplitIntoLines(std::string_view utf8);

struct LoadResult {
  bool ok = false;
  std::string problem;  // why the file can't be shown, when !ok
  TextDocument document;
};

// Reads a whole regular file (a link to one serves). Anything else is
// refused without waiting on it: a directory ("Is a directory"), a FIFO, a
// device or a socket ("not a regular file").
LoadResult LoadTextDocument(const std::string& hostPath);

}  // namespace list
