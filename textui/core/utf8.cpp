// UTF-8 decoding and encoding for the cell model. Decoding never fails: each
// byte that does not start a well-formed character becomes U+FFFD.
#include "textui/core/screen_buffer.h"
#include "textui/core/utf8_step.h"

namespace textui {

namespace {

// Converts between UTF-8 bytes and code points, putting U+FFFD in place of what is not a valid
// character. DecodeUtf8 calls DecodeUtf8Step on the front of the remaining bytes until none are
// left. EncodeUtf8 goes the other way and picks one to four bytes by the size of the code.
constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

Utf8Step DecodeUtf8Step(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) return Utf8Step{lead, 1};
  std::size_t length;
  char32_t code;
  char32_t least;
  // The lead byte gives the length, its own payload bits and the least code that needs that
  // length. E2 82 AC starts with 2, grows to 0x82 and ends as 0x20AC; C1 81 gives 0x41, below
  // 0x80, and is refused.
  if ((lead & 0xE0) == 0xC0) length = 2, code = lead & 0x1F, least = 0x80;
  else if ((lead & 0xF0) == 0xE0) length = 3, code = lead & 0x0F, least = 0x800;
  else if ((lead & 0xF8) == 0xF0) length = 4, code = lead & 0x07, least = 0x10000;
  else return Utf8Step{kReplacement, 1};
  for (std::size_t i = 1; i < length; ++i) {
    if (i == bytes.size()) return Utf8Step{kReplacement, 0};  // cut short
    const auto byte = static_cast<unsigned char>(bytes[i]);
    // Length 1 gives up the lead byte alone, so the byte that broke the sequence is read afresh:
    // E2 41 becomes U+FFFD and then A.
    if ((byte & 0xC0) != 0x80) return Utf8Step{kReplacement, 1};
    code = (code << 6) | (byte & 0x3F);
  }
  // Overlong forms, surrogates and codes past U+10FFFF are not characters.
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return Utf8Step{kReplacement, 1};
  return Utf8Step{code, length};
}


std::u32string DecodeUtf8(std::string_view utf8) {
  std::u32string text;
  text.reserve(utf8.size());
  while (!utf8.empty()) {
    const Utf8Step step = DecodeUtf8Step(utf8);
    text.push_back(step.ch);
    // A cut-off end reports length 0, which would loop forever; one byte is dropped instead, so a
    // final E2 82 gives two U+FFFD.
    utf8.remove_prefix(step.length == 0 ? 1 : step.length);
  }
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
      // The high bits go into the lead byte and six into each byte after it: 0xE9 becomes C3 A9.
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
