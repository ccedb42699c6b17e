// The command line's own text past its first words, from GetCommandLineW.
#include "host/command_line.h"

#include "host/windows/native_path.h"

namespace host {

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// Past the program's name at the start: up to the closing quote when it
// is quoted (the name holds no quotes), else up to the first blank.
const wchar_t* PastProgramName(const wchar_t* at) {
  if (*at == L'"') {
    ++at;
    while (*at != L'\0' && *at != L'"') ++at;
    return *at == L'"' ? at + 1 : at;
  }
  while (*at != L'\0' && !IsBlank(*at)) ++at;
  return at;
}

// Past one word of the C runtime's splitting: quotes group blanks, and
// backslashes before a quote escape it in pairs.
const wchar_t* PastWord(const wchar_t* at) {
  bool quoted = false;
  std::size_t backslashes = 0;
  for (; *at != L'\0' && (quoted || !IsBlank(*at)); ++at) {
    if (*at == L'"' && backslashes % 2 == 0) quoted = !quoted;
    backslashes = *at == L'\\' ? backslashes + 1 : 0;
  }
  return at;
}

const wchar_t* PastBlanks(const wchar_t* at) {
  while (IsBlank(*at)) ++at;
  return at;
}

}  // namespace

std::string CommandLineFrom(int, char**, int first) {
  const wchar_t* at = PastBlanks(PastProgramName(GetCommandLineW()));
  for (int word = 1; word < first; ++word) at = PastBlanks(PastWord(at));
  std::wstring line(at);
  // As cmd.exe does: a command given whole in quotes is taken from inside
  // them, the first quote and the line's last one dropped.
  if (!line.empty() && line.front() == L'"') {
    line.erase(0, 1);
    const std::size_t last = line.rfind(L'"');
    if (last != std::wstring::npos) line.erase(last, 1);
  }
  return Utf8Text(line).value_or("");
}

}  // namespace host
