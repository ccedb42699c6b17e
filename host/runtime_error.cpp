// The fatal run-time error report.
#include "host/runtime_error.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace host {

namespace {

void (*terminalRestorer)() = nullptr;

}  // namespace

void SetTerminalRestorer(void (*restore)()) { terminalRestorer = restore; }

void ExitWithRuntimeError(int errorNumber) {
  // Buffered output goes out first, while the terminal is still in the state it was written for.
  std::fflush(stdout);
  if (terminalRestorer != nullptr) terminalRestorer();
  std::fprintf(stderr, "Runtime error %d: %s\n", errorNumber, std::strerror(errorNumber));
  // std::exit still runs atexit handlers and static destructors.
  std::exit(errorNumber != 0 ? errorNumber : 1);
}

}  // namespace host
