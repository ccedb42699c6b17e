// Rendering of names for the terminal.
#include "host/shown_name.h"

#include <cstdint>

namespace host {

namespace {

// The length of the valid UTF-8 sequence at the start of text, or 0. Only
// the shortest form of a code point counts, and no surrogates.
std::size_t SequenceLength(std::string_view text, char32_t& code) {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length;
  char32_t least;
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  if ((lead & 0xE0) == 0xC0) {
    length = 2, code = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code = lead & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte & 0x3F);
  }
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

bool IsControl(char32_t code) { return code < 0x20 || (code >= 0x7F && code <= 0x9F); }

}  // namespace

std::string ShownName(std::string_view name) {
  std::string shown;
  shown.reserve(name.size());
  while (!name.empty()) {
    char32_t code = 0;
    const std::size_t length = SequenceLength(name, code);
    if (length == 0 || IsControl(code)) {
      shown.push_back('?');
      name.remove_prefix(length == 0 ? 1 : length);
      continue;
    }
    shown.append(name.substr(0, length));
    name.remove_prefix(length);
  }
  return shown;
}

std::size_t ShownLength(std::string_view name) {
  // Every character has exactly one byte that is no continuation byte (10xxxxxx).
  std::size_t characters = 0;
  for (char c : name) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
  }
  return characters;
}

}  // namespace host
