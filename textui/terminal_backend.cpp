// The terminal backend (being written).
#include "textui/terminal_backend.h"

namespace textui {

std::shared_ptr<Backend> OpenTerminalBackend(StartResult& result) {
  result = StartResult::kNoTerminal;
  return nullptr;
}

}  // namespace textui
