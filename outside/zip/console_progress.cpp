// Console output with an in-place progress line on terminals.
#include "outside/zip/console_progress.h"

#include <unistd.h>

#include <cstdio>

#include "outside/zip/byte_progress.h"

namespace zipio {

ConsoleProgress::ConsoleProgress(std::string verb, bool quiet)
    : verb_(std::move(verb)), quiet_(quiet), terminal_(!quiet && isatty(1) == 1) {}

ConsoleProgress::~ConsoleProgress() { Finish(); }

void ConsoleProgress::Entry(const std::string& line) {
  if (terminal_ || quiet_) return;
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
}

void ConsoleProgress::Bytes(std::uint64_t done, std::uint64_t total, const std::string& name) {
  if (!terminal_ || !DueForDraw(done >= total)) return;
  std::printf("\r%s\x1b[K", ByteProgressLine(verb_, done, total, name, ProgressWidth()).c_str());
  std::fflush(stdout);
  lineShown_ = true;
}

// The first draw and the final one (once) always; others at most ten
// times a second.
bool ConsoleProgress::DueForDraw(bool final) {
  auto now = std::chrono::steady_clock::now();
  const bool due = !lineShown_ || (final ? !finalShown_ : now - lastDraw_ >= std::chrono::milliseconds(100));
  if (!due) return false;
  lastDraw_ = now;
  finalShown_ = final;
  return true;
}

void ConsoleProgress::Message(const std::string& line, bool toErrors) {
  if (quiet_ && !toErrors) return;
  if (lineShown_) std::fputs("\r\x1b[K", stdout);
  lineShown_ = false;
  std::fflush(stdout);
  std::FILE* stream = toErrors ? stderr : stdout;
  std::fputs(line.c_str(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

void ConsoleProgress::Finish() {
  if (lineShown_) std::fputc('\n', stdout);
  lineShown_ = false;
  std::fflush(stdout);
}

}  // namespace zipio
