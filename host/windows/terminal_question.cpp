// The question on the console standard input reads from: written to the
// console's screen, the answer read as the console's own line input.
#include "host/terminal_question.h"

#include <io.h>

#include "host/windows/native_path.h"

namespace host {

namespace {

HANDLE OpenConsole(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                     nullptr);
}

// The first character of one typed line, the rest of it read and dropped.
std::optional<char> ReadAnswer(HANDLE input) {
  std::optional<char> first;
  for (;;) {
    wchar_t c = 0;
    DWORD got = 0;
    if (!ReadConsoleW(input, &c, 1, &got, nullptr) || got == 0 || c == L'\n') return first;
    if (!first && c != L'\r') first = c < 0x80 ? static_cast<char>(c) : '?';
  }
}

}  // namespace

std::optional<char> AskOnTerminal(const std::string& question) {
  if (!_isatty(0)) return std::nullopt;
  HANDLE output = OpenConsole(L"CONOUT$");
  HANDLE input = OpenConsole(L"CONIN$");
  std::optional<char> answer;
  const std::wstring text = WideText(question);
  DWORD written = 0;
  if (output != INVALID_HANDLE_VALUE && input != INVALID_HANDLE_VALUE &&
      WriteConsoleW(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) {
    answer = ReadAnswer(input);
  }
  if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
  if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
  return answer;
}

}  // namespace host
