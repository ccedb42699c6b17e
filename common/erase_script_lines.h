// Reading erase scripts: the lines the generator writes, and telling a
// script this system left behind from a user's own file of that name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/unique_fd.h"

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

// Reads an erase script one line at a time by the rules of
// ParseEraseScript, holding only the lines at hand: a script of a million
// lines costs no more memory than one of ten.
class EraseScriptReader {
 public:
  EraseScriptReader() = default;
  EraseScriptReader(const EraseScriptReader&) = delete;
  EraseScriptReader& operator=(const EraseScriptReader&) = delete;

  // Opens the regular file at hostPath (a link is not followed).
  bool Open(const std::string& hostPath);
  // The name of the next erase line, offset set to where its line starts;
  // nullopt at the end of the script or at the first line that breaks the
  // rules or can't be read.
  std::optional<std::string> Next(std::uint64_t& offset);
  // After Next gave nullopt: true when the whole script was read and keeps
  // the rules.
  bool complete() const { return complete_; }
  // The name of the erase line that starts at offset, as Next gave it.
  std::optional<std::string> NameAt(std::uint64_t offset) const;

 private:
  // Reads more of the file into the buffer; false at its end or on an error.
  bool Fill();

  host::UniqueFd fd_;
  std::string buffer_;
  std::size_t at_ = 0;           // the next line's start in the buffer
  std::uint64_t bufferStart_ = 0;  // the buffer's offset in the file
  std::size_t line_ = 0;         // lines taken so far
  std::size_t headerLines_ = 0;  // header lines taken so far
  bool readFailed_ = false;
  bool complete_ = false;
};

// Calls visit with the name of each erase line of the script at hostPath,
// in order; false when it can't be read through or breaks the rules (visit
// may have seen some names by then).
bool ForEachEraseName(const std::string& hostPath, const std::function<void(const std::string&)>& visit);

// The whole content of a regular file (a link is not followed); nullopt for
// anything else or when it can't be read.
std::optional<std::string> ReadRegularFile(const std::string& hostPath);

// True when the file at hostPath is an erase script this system wrote: it
// begins with the script header, or holds only the beginning of it (a run
// ended while the generator was writing it). Such a leftover of a crashed
// run may be replaced; any other file of that name is the user's.
bool IsLeftoverEraseScript(const std::string& hostPath);

}  // namespace common
