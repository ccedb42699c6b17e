// The progress line a terminal shows while a long step runs (the archiver,
// the extractor, the archive check, the erase): done of total and the
// percent, redrawn in place a few times a second, cut to the terminal's
// width so that it never wraps. Output that is no terminal gets none.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

// "Adding 12.5 of 400.0 MB  3%  sub/big.bin" in at most width columns; the
// name loses its beginning first (shown as "..."), and may be empty. verb
// and name are shown as given: the caller renders control characters.
std::string ByteProgressLine(const std::string& verb, std::uint64_t done, std::uint64_t total,
                             const std::string& name, std::size_t width);

// "Erasing 1,234 of 20,632 files  5%" in at most width columns; the noun
// as the total wants it.
std::string CountProgressLine(const std::string& verb, std::uint64_t done, std::uint64_t total, const char* one,
                              const char* many, std::size_t width);

// The columns of the terminal fd is, less one (a full last column makes
// some terminals wrap); 79 when it can't be told.
std::size_t ProgressWidth(int fd);

// When a progress line is drawn: the first time and the final time (once)
// always, otherwise at most five times a second, so that drawing never
// slows the work it shows.
class ProgressThrottle {
 public:
  bool Due(bool final);

 private:
  std::chrono::steady_clock::time_point last_{};
  bool shown_ = false;
  bool finalShown_ = false;
};

// A progress line drawn in place on the terminal fd is, nothing when it is
// no terminal. Not for several threads at once.
class TerminalProgressLine {
 public:
  explicit TerminalProgressLine(int fd);
  TerminalProgressLine(const TerminalProgressLine&) = delete;
  TerminalProgressLine& operator=(const TerminalProgressLine&) = delete;

  bool onTerminal() const { return terminal_; }
  // The terminal's width now, as ProgressWidth.
  std::size_t width() const { return ProgressWidth(fd_); }
  // True when a line would be drawn now (final: the one showing the work
  // done); callers skip making a line that would not be.
  bool Due(bool final) { return terminal_ && throttle_.Due(final); }
  // Draws the line over the one shown; call when Due said so.
  void Draw(const std::string& line);
  // Takes the line off the terminal, for a message to take its place.
  void Clear();
  // Ends the line shown, leaving it in sight.
  void End();

 private:
  int fd_;
  bool terminal_;
  ProgressThrottle throttle_;
  bool shown_ = false;
};

}  // namespace host
