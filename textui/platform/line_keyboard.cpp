/*
 * Reads and writes share one terminal handle, which whichever comes first opens and a failed or
 * empty read closes.
 */
#include "textui/platform/line_keyboard.h"

#include <fcntl.h>

#include "host/fd_io.h"
#include "host/unique_fd.h"

namespace textui {

struct LineKeyboard::Device {
  host::UniqueFd tty;
};

LineKeyboard::LineKeyboard() = default;
LineKeyboard::~LineKeyboard() = default;

bool LineKeyboard::Open() {
  // Set before the attempt and never cleared, so neither a failed open nor a closed terminal is
  // tried again.
  if (!tried_) {
    tried_ = true;
    host::UniqueFd tty(open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY));
    if (tty.valid()) device_ = std::make_unique<Device>(Device{std::move(tty)});
  }
  return device_ != nullptr;
}

std::string LineKeyboard::ReadLine() {
  char line[256];
  const ssize_t got = Open() ? host::ReadSome(device_->tty.get(), line, sizeof line) : 0;
  // Having no terminal counts as end of input here.
  if (got <= 0) {
    device_.reset();
    return {};
  }
  return std::string(line, static_cast<std::size_t>(got));
}

void LineKeyboard::Write(std::string_view utf8) {
  if (Open()) host::WriteAll(device_->tty.get(), utf8);
}

}  // namespace textui
