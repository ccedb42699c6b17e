// Reading one command line: the command word, its argument words, the
// redirections, and (inside a batch file) the %0-%9 parameters and "%%".
// The parser only reads; it knows no command and touches no file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace doscmd {

// One word of a line: its text with the quotes removed, and how it stood.
struct Word {
  std::string text;      // quotes removed, batch parameters substituted
  std::string raw;       // as it stood in the line, quotes kept
  bool literal = false;  // held a quoted part: taken as typed, never as a wildcard pattern
};

// A batch file's parameter %N is the word of the calling line, with its quoting.
using BatchParameters = std::vector<Word>;

enum class RedirectionKind { kOutput, kAppend, kInput };

struct Redirection {
  RedirectionKind kind;
  std::string target;  // the file name, quotes removed
};

struct ParsedLine {
  bool silent = false;                    // began with "@": not echoed
  std::vector<Word> words;                // words[0] is the command word; empty for a line with none
  std::string tail;                       // what follows the command word, as typed, redirections cut out
  std::string expanded;                   // the whole line after batch substitution, for echoing it
  std::vector<Redirection> redirections;  // in the order written
  std::string error;                      // not empty: the line is refused, with this message
};

// Parses one line (no line end). Outside a batch file parameters is null and
// "%" is an ordinary character. Inside one, "%N" stands for parameter N and
// "%%" for "%": a parameter's value always stays within the word it is put
// into (its blanks, quotes and redirection signs are plain text there), and
// it is a wildcard pattern only when the calling line left it unquoted.
// A line whose first word is REM, or which begins with ":" (a label), yields
// its first word (REM) or nothing, and is not read further.
ParsedLine ParseLine(std::string_view line, const BatchParameters* parameters);

}  // namespace doscmd
