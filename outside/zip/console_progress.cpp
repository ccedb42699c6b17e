// Console output with an in-place progress line on terminals. The entry
// lines and messages go through stdio, flushed before the line is drawn.
#include "outside/zip/console_progress.h"

#include <cstdio>

namespace zipio {

namespace {

constexpr int kStandardOutput = 1;

}  // namespace

ConsoleProgress::ConsoleProgress(std::string verb, bool quiet)
    : verb_(std::move(verb)), quiet_(quiet), line_(quiet ? -1 : kStandardOutput) {}

ConsoleProgress::~ConsoleProgress() { Finish(); }

void ConsoleProgress::Entry(const std::string& line) {
  if (quiet_ || line_.onTerminal()) return;
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
}

void ConsoleProgress::Bytes(std::uint64_t done, std::uint64_t total, const std::string& name) {
  if (!line_.Due(done >= total)) return;
  std::fflush(stdout);
  line_.Draw(host::ByteProgressLine(verb_, done, total, name, line_.width()));
}

void ConsoleProgress::Message(const std::string& line, bool toErrors) {
  if (quiet_ && !toErrors) return;
  std::fflush(stdout);
  line_.Clear();
  std::FILE* stream = toErrors ? stderr : stdout;
  std::fputs(line.c_str(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

void ConsoleProgress::Finish() {
  std::fflush(stdout);
  line_.End();
}

}  // namespace zipio
