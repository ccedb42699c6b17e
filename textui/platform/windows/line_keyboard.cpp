// The console's input, read a line at a time in its normal mode, and its
// screen, for a program whose standard handles go elsewhere.
#include "textui/platform/line_keyboard.h"

#include <windows.h>

#include "textui/platform/windows/console_text.h"

namespace textui {

struct LineKeyboard::Device {
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE output = INVALID_HANDLE_VALUE;
  ~Device() {
    if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
    if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
  }
};

namespace {

HANDLE OpenConsole(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                     nullptr);
}

}  // namespace

LineKeyboard::LineKeyboard() = default;
LineKeyboard::~LineKeyboard() = default;

bool LineKeyboard::Open() {
  if (!tried_) {
    tried_ = true;
    auto device = std::make_unique<Device>();
    device->input = OpenConsole(L"CONIN$");
    device->output = OpenConsole(L"CONOUT$");
    DWORD mode = 0;
    if (GetConsoleMode(device->input, &mode)) device_ = std::move(device);
  }
  return device_ != nullptr;
}

std::string LineKeyboard::ReadLine() {
  wchar_t line[256];
  DWORD got = 0;
  if (!Open() || !ReadConsoleW(device_->input, line, 256, &got, nullptr) || got == 0) {
    device_.reset();
    return {};
  }
  return Utf8Text(std::wstring_view(line, got));
}

void LineKeyboard::Write(std::string_view utf8) {
  if (Open()) WriteConsoleText(device_->output, utf8);
}

}  // namespace textui
