// The progress line of the shrink's erase on a terminal: the erase lines
// done of the script's, as the archiver shows its bytes, a few times a
// second; nothing when standard output is no terminal.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "host/progress_line.h"

namespace doscmd {

class EraseProgress {
 public:
  // Shows "Erasing 0 of total files" at once.
  explicit EraseProgress(std::uint64_t total);
  // Leaves the line shown in sight.
  ~EraseProgress();
  EraseProgress(const EraseProgress&) = delete;
  EraseProgress& operator=(const EraseProgress&) = delete;

  // Lines decided (erased or kept); from any thread. The thread that finds
  // the line due draws it, the others go on without waiting.
  void Done(std::uint64_t lines);
  // Takes the line off the terminal, so that a message takes its place.
  void Clear();
  // The last line, done of total, left in sight.
  void Finish();

 private:
  void Draw(bool final);

  const std::uint64_t total_;
  std::atomic<std::uint64_t> done_{0};
  std::mutex mutex_;  // the line's, and its throttle's
  host::TerminalProgressLine line_;
};

}  // namespace doscmd
