// The console's input, read a line at a time in its normal mode, and its
// screen, for a program whose standard handles go elsewhere.
#include "textui/platform/line_keyboard.h"

#include <windows.h>

#include "host/wide_text.h"
#include "textui/platform/windows/console_text.h"
#include "textui/platform/windows/unique_handle.h"

namespace textui {

struct LineKeyboard::Device {
  UniqueHandle input;
  UniqueHandle output;
};

LineKeyboard::LineKeyboard() = default;
LineKeyboard::~LineKeyboard() = default;

bool LineKeyboard::Open() {
  if (!tried_) {
    tried_ = true;
    auto device = std::make_unique<Device>(Device{OpenConsole(L"CONIN$"), OpenConsole(L"CONOUT$")});
    DWORD mode = 0;
    if (GetConsoleMode(device->input.get(), &mode)) device_ = std::move(device);
  }
  return device_ != nullptr;
}

std::string LineKeyboard::ReadLine() {
  wchar_t line[256];
  DWORD got = 0;
  if (!Open() || !ReadConsoleW(device_->input.get(), line, 256, &got, nullptr) || got == 0) {
    device_.reset();
    return {};
  }
  return host::ShownUtf8Text(std::wstring_view(line, got));
}

void LineKeyboard::Write(std::string_view utf8) {
  if (Open()) WriteConsoleText(device_->output.get(), utf8);
}

}  // namespace textui
