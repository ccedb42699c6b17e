// The erase script's format, written by treewipe and read back by the
// shrink: four header lines, then one "Erase " line a file, CR LF after
// each. One definition serves the writer, the reader and the tests, so the
// two sides can't drift apart.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/unique_fd.h"

namespace erase_format {

// The erase script's file name, and the command word that runs it.
inline constexpr std::string_view kEraseScriptFile = "SUBDEL.BAT";
inline constexpr std::string_view kEraseScriptCommand = "SUBDEL";

// The header lines, in their order, without line ends.
inline constexpr std::array<std::string_view, 4> kHeaderLines = {
    "Echo off", "CLS", "Echo Trovex  \u2261  Subdirectory Shrinker", "Echo Cleanup in Process!"};
// What ends every line the generator writes.
inline constexpr std::string_view kLineEnd = "\r\n";

// The header as the generator writes it, with its line ends.
std::string HeaderText();

// The erase line of the file at fullPath (a DOS full path), without its line
// end: "Erase " and the path, quoted where an interpreter could misread it.
// nullopt for a path no quoting can carry: it gets no line rather than one
// that might name another file.
std::optional<std::string> EraseLine(std::string_view fullPath);

// The path below the subdirectory that an erase line's name (a full DOS
// path) gives, with "/" between its components, as archive entries name
// files: "C:\W\G\A\B.TXT" below "C:\W\G" is "A/B.TXT". nullopt for a name
// not below it.
std::optional<std::string> PathBelow(std::string_view dosPath, std::string_view subdirectoryDosPath);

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
  // Reads the regular file open at fd from its start, whatever fd's offset
  // (the descriptor stays the caller's; a duplicate of it is held).
  bool OpenDescriptor(int fd);
  // The name of the next erase line, offset set to where its line starts;
  // nullopt at the end of the script or at the first line that breaks the
  // rules or can't be read.
  std::optional<std::string> Next(std::uint64_t& offset);
  // After Next gave nullopt: true when the whole script was read and keeps
  // the rules.
  bool complete() const { return complete_; }
  // The name of the erase line that starts at offset, as Next gave it.
  std::optional<std::string> NameAt(std::uint64_t offset) const;
  // The CRC-32 and the count of the bytes read so far, and the erase lines
  // taken: once complete(), those of the whole script.
  std::uint32_t crc() const { return crc_; }
  std::uint64_t bytesRead() const { return readOffset_; }
  std::size_t eraseLines() const { return line_ - headerLines_; }

 private:
  // Reads more of the file into the buffer; false at its end or on an error.
  bool Fill();

  host::UniqueFd fd_;
  std::string buffer_;
  std::size_t at_ = 0;           // the next line's start in the buffer
  std::uint64_t bufferStart_ = 0;  // the buffer's offset in the file
  std::uint64_t readOffset_ = 0;   // where the next read starts
  std::uint32_t crc_ = 0;
  std::size_t line_ = 0;         // lines taken so far
  std::size_t headerLines_ = 0;  // header lines taken so far
  bool readFailed_ = false;
  bool complete_ = false;
};

// Calls visit with the name of each erase line of the script open at fd,
// read from its start, in order; false when it can't be read through or
// breaks the rules (visit may have seen some names by then).
bool ForEachEraseName(int fd, const std::function<void(const std::string&)>& visit);

// True when the regular file open at fd holds an erase script this system
// wrote: it begins with the script header, or holds only the beginning of
// it (a run ended while the generator was writing it, or before). Whether
// such a leftover may be replaced is for its owner's run to decide; any
// other file of that name is the user's.
bool IsLeftoverEraseScript(int fd);

}  // namespace erase_format
