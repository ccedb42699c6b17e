// UTF-8 decoding and encoding for the cell model. Decoding never fails: each
// byte that does not start a well-formed character becomes U+FFFD.
#include <cstddef>

#include "textui/screen_buffer.h"

namespace textui {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes the character starting at utf8[at]; sets length to the bytes it
// took (1 for an invalid byte, which gives U+FFFD).
char32_t DecodeOne(std::string_view utf8, std::size_t at, std::size_t& length) {
  const auto lead = static_cast<unsigned char>(utf8[at]);
  length = 1;
  if (lead < 0x80) return lead;
  int extra;
  char32_t code;
  char32_t least;
  if ((lead & 0xE0) == 0xC0) extra = 1, code = lead & 0x1F, least = 0x80;
  else if ((lead & 0xF0) == 0xE0) extra = 2, code = lead & 0x0F, least = 0x800;
  else if ((lead & 0xF8) == 0xF0) extra = 3, code = lead & 0x07, least = 0x10000;
  else return kReplacement;
  if (at + extra >= utf8.size()) return kReplacement;  // cut short by the end
  for (int i = 1; i <= extra; ++i) {
    const auto byte = static_cast<unsigned char>(utf8[at + i]);
    if (!IsContinuation(byte)) return kReplacement;
    code = (code << 6) | (byte & 0x3F);
  }
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return kReplacement;
  length = 1 + extra;
  return code;
}

}  // namespace

std::u32string DecodeUtf8(std::string_view utf8) {
  std::u32string text;
  text.reserve(utf8.size());
  for (std::size_t at = 0, length = 0; at < utf8.size(); at += length) text.push_back(DecodeOne(utf8, at, length));
  return text;
}

std::string EncodeUtf8(std::u32string_view text) {
  std::string utf8;
  utf8.reserve(text.size());
  for (char32_t ch : text) {
    if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) ch = kReplacement;
    if (ch < 0x80) {
      utf8.push_back(static_cast<char>(ch));
    } else if (ch < 0x800) {
      utf8.push_back(static_cast<char>(0xC0 | (ch >> 6)));
      utf8.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    } else if (ch < 0x10000) {
      utf8.push_back(static_cast<char>(0xE0 | (ch >> 12)));
      utf8.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
      utf8.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    } else {
      utf8.push_back(static_cast<char>(0xF0 | (ch >> 18)));
      utf8.push_back(static_cast<char>(0x80 | ((ch >> 12) & 0x3F)));
      utf8.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
      utf8.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    }
  }
  return utf8;
}

}  // namespace textui
