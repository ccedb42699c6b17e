// Reading erase scripts: the lines the generator writes, and telling a
// script this system left behind from a user's own file of that name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// The lines of an erase script as the generator writes them.
struct EraseScriptLines {
  bool hasHeader = false;                 // the four header lines came first
  std::vector<std::string> fileDosPaths;  // the names of the "Erase " lines, quoting undone
};

// Parses an erase script (CR LF or LF line ends). nullopt when any line is
// neither a header line in its place nor an "Erase " line whose name, quoted
// again, gives exactly the text of the line, or when the last line has no
// line end (a script cut short): such a script is not run.
std::optional<EraseScriptLines> ParseEraseScript(std::string_view text);

// The whole content of a regular file (a link is not followed); nullopt for
// anything else or when it can't be read.
std::optional<std::string> ReadRegularFile(const std::string& hostPath);

// True when the file at hostPath is an erase script this system wrote: it
// begins with the script header, or holds only the beginning of it (a run
// ended while the generator was writing it). Such a leftover of a crashed
// run may be replaced; any other file of that name is the user's.
bool IsLeftoverEraseScript(const std::string& hostPath);

}  // namespace common
