/*
 * Converts text between UTF-8 and the UTF-16 of Windows calls. Each conversion asks the system
 * twice, first for the length and then for the text, with sizes passed explicitly so that no
 * terminator is counted.
 */
#include "host/wide_text.h"

#include <windows.h>

#include <climits>

namespace host {

namespace {

std::optional<std::string> ToUtf8(std::wstring_view wide, DWORD flags) {
  // The system call fails on a length of 0, so empty text is answered before it.
  if (wide.empty()) return std::string();
  if (wide.size() > INT_MAX) return std::nullopt;
  const int size = static_cast<int>(wide.size());
  const int length = WideCharToMultiByte(CP_UTF8, flags, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (length == 0) return std::nullopt;
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, flags, wide.data(), size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

}  // namespace

std::wstring WideText(std::string_view utf8) {
  if (utf8.empty() || utf8.size() > INT_MAX) return {};
  const int size = static_cast<int>(utf8.size());
  std::wstring wide(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), static_cast<int>(wide.size()));
  return wide;
}

// Refuses an unpaired surrogate, so a result always converts back to the same text.
std::optional<std::string> Utf8Text(std::wstring_view wide) { return ToUtf8(wide, WC_ERR_INVALID_CHARS); }

// An unpaired surrogate becomes U+FFFD here; only text longer than INT_MAX or a failed conversion
// comes out empty.
std::string ShownUtf8Text(std::wstring_view wide) { return ToUtf8(wide, 0).value_or(""); }

}  // namespace host
