// Per-entry output of the archiver and the extractor: one line per entry
// when standard output is not a terminal; on a terminal a single progress
// line redrawn in place, so thousands of entries don't scroll past. Quiet
// (-q), nothing goes to standard output: no entry lines, no progress line, no
// summary; messages to standard error still show.
#pragma once

#include <cstdint>
#include <string>

#include "host/progress_line.h"

namespace zipio {

class ConsoleProgress {
 public:
  // verb names the work in the progress line ("Adding", "Extracting").
  ConsoleProgress(std::string verb, bool quiet);
  ~ConsoleProgress();  // ends the progress line
  ConsoleProgress(const ConsoleProgress&) = delete;
  ConsoleProgress& operator=(const ConsoleProgress&) = delete;

  // One entry done: its line is printed when standard output is no
  // terminal (on a terminal the progress line stands for it).
  void Entry(const std::string& line);
  // On a terminal only: bytes done of the total, the percent and the name
  // being worked on (host::ByteProgressLine), redrawn in place a few times
  // a second, and always when done reaches total.
  void Bytes(std::uint64_t done, std::uint64_t total, const std::string& name);
  // A line that shows even without a terminal (warnings and errors on
  // standard error always, the summary on standard output unless quiet):
  // the progress line is cleared first.
  void Message(const std::string& line, bool toErrors = false);
  void Finish();
  // Whether the progress line is drawn: callers skip gathering what only
  // it shows.
  bool onTerminal() const { return line_.onTerminal(); }

 private:
  std::string verb_;
  bool quiet_;
  host::TerminalProgressLine line_;  // on no terminal when quiet
};

}  // namespace zipio
