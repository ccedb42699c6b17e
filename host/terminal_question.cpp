// The terminal of standard input, opened by name for reading and writing;
// the controlling terminal where that can't be opened.
#include "host/terminal_question.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "host/fd_io.h"
#include "host/unique_fd.h"

namespace host {

namespace {

UniqueFd TerminalOfInput() {
  if (isatty(STDIN_FILENO) != 1) return UniqueFd();
  const char* name = ttyname(STDIN_FILENO);
  UniqueFd fd(name == nullptr ? -1 : open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) fd.reset(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
  return fd;
}

// The first character of one typed line, the rest of the line read and
// dropped; nullopt at the end of input.
std::optional<char> ReadAnswer(int fd) {
  std::optional<char> first;
  for (char c;;) {
    const std::ptrdiff_t n = ReadSome(fd, &c, 1);
    if (n <= 0 || c == '\n') return first;
    if (!first) first = c;
  }
}

}  // namespace

std::optional<char> AskOnTerminal(const std::string& question) {
  const UniqueFd terminal = TerminalOfInput();
  if (!terminal.valid() || !WriteAll(terminal.get(), question)) return std::nullopt;
  return ReadAnswer(terminal.get());
}

}  // namespace host
