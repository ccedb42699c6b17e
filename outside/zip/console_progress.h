// Per-entry output of the archiver and the extractor: one line per entry
// when standard output is not a terminal; on a terminal a single progress
// line redrawn in place, so thousands of entries don't scroll past.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace zipio {

class ConsoleProgress {
 public:
  // verb names the work in the progress line ("Adding", "Extracting").
  explicit ConsoleProgress(std::string verb);
  ~ConsoleProgress();  // ends the progress line
  ConsoleProgress(const ConsoleProgress&) = delete;
  ConsoleProgress& operator=(const ConsoleProgress&) = delete;

  // One entry done: the line is printed (no terminal) or the progress line
  // shows done/total (terminal; nothing when total is 0).
  void Entry(const std::string& line, std::uint64_t done, std::uint64_t total);
  // On a terminal only: bytes done of the total, the percent and the name
  // being worked on (ByteProgressLine), redrawn in place a few times a
  // second, and always when done reaches total.
  void Bytes(std::uint64_t done, std::uint64_t total, const std::string& name);
  // A line that always shows (warnings, errors on standard error): the
  // progress line is cleared first.
  void Message(const std::string& line, bool toErrors = false);
  void Finish();

 private:
  std::string verb_;
  bool terminal_;
  bool lineShown_ = false;
  bool finalShown_ = false;  // the line shows the total reached
  std::chrono::steady_clock::time_point lastDraw_{};
  bool DueForDraw(bool final);
};

}  // namespace zipio
