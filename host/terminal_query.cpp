// A terminal by isatty(3) and its width by TIOCGWINSZ.
#include "host/terminal_query.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace host {

bool IsTerminal(int fd) { return isatty(fd) == 1; }

std::optional<unsigned> TerminalColumns(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0) return std::nullopt;
  return size.ws_col;
}

}  // namespace host
