/*
 * Moves text between UTF-8 and the console's encodings. Output is widened once, then written in
 * pieces. Input is decoded statefully: bytes held from one call lead the next, so one PipeText
 * serves one stream, in order, with a final call to release them.
 */
#include "textui/platform/windows/console_text.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "host/wide_text.h"

namespace textui {

bool WriteConsoleText(HANDLE console, std::string_view utf8) {
  const std::wstring wide = host::WideText(utf8);
  std::size_t done = 0;
  while (done < wide.size()) {
    DWORD written = 0;
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 16384));
    // A call may take less than asked, so the loop advances by written; zero counts as failure, or
    // it would never end.
    if (!WriteConsoleW(console, wide.data() + done, piece, &written, nullptr) || written == 0) return false;
    done += written;
  }
  return true;
}

namespace {

// How many bytes at the end of text begin a UTF-8 character that is not
// complete yet.
std::size_t CutCharacter(std::string_view text) {
  // Text ending in E2 82 gives 2: 82 is a continuation byte, and E2 starts three bytes, more than
  // the two present.
  for (std::size_t back = 1; back <= std::min<std::size_t>(3, text.size()); ++back) {
    const auto byte = static_cast<unsigned char>(text[text.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back ? back : 0;
  }
  return 0;
}

bool ValidUtf8(std::string_view text) {
  // Empty text needs its own test, since the conversion returns 0 for it as for an error.
  return text.empty() || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                             nullptr, 0) > 0;
}

}  // namespace

std::string PipeText::Decode(std::string_view bytes, bool last) {
  std::string text = std::exchange(held_, {}) + std::string(bytes);
  const std::size_t cut = last ? 0 : CutCharacter(text);
  if (ValidUtf8(std::string_view(text).substr(0, text.size() - cut))) {
    held_ = text.substr(text.size() - cut);
    text.resize(text.size() - cut);
    return text;
  }
  // The whole text is converted, cut bytes included, and held_ stays empty.
  const int size = static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX));
  std::wstring wide(static_cast<std::size_t>(MultiByteToWideChar(CP_OEMCP, 0, text.data(), size, nullptr, 0)), L'\0');
  MultiByteToWideChar(CP_OEMCP, 0, text.data(), size, wide.data(), static_cast<int>(wide.size()));
  return host::ShownUtf8Text(wide);
}

}  // namespace textui
