// Decoding one UTF-8 character, shared by the text helpers and the key
// decoder (which must tell a cut-off character from a broken one).
#pragma once

#include <cstddef>
#include <string_view>

namespace textui {

struct Utf8Step {
  char32_t ch = 0;
  std::size_t length = 0;  // bytes taken; 0 when bytes end inside a character that may still be completed
};

// The character at the front of bytes (not empty). A byte that does not
// start a well-formed character gives U+FFFD and length 1.
Utf8Step DecodeUtf8Step(std::string_view bytes);

}  // namespace textui
