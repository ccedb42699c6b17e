// The code page 437 table: 256 literal glyphs, one per byte.
#include "textui/core/cp437.h"

namespace textui {

namespace {

// Sixteen glyphs per row, bytes 0x00 to 0xFF.
constexpr char32_t kGlyphs[256 + 1] =
    U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼"
    U"►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
    U" !\"#$%&'()*+,-./"
    U"0123456789:;<=>?"
    U"@ABCDEFGHIJKLMNO"
    U"PQRSTUVWXYZ[\\]^_"
    U"`abcdefghijklmno"
    U"pqrstuvwxyz{|}~⌂"
    U"ÇüéâäàåçêëèïîìÄÅ"
    U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    U"áíóúñÑªº¿⌐¬½¼¡«»"
    U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"
    U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    U"αßΓπΣσµτΦΘΩδ∞φε∩"
    U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";

static_assert(kGlyphs[256] == U'\0', "the table holds exactly 256 glyphs");

}  // namespace

char32_t Cp437Glyph(std::uint8_t byte) { return kGlyphs[byte]; }

std::optional<std::uint8_t> Cp437Byte(char32_t ch) {
  // Needed for the blank, not only for speed: byte 0x00 also shows as a blank, so the search below
  // would return 0x00 instead of 0x20.
  if (ch >= 0x20 && ch < 0x7F) return static_cast<std::uint8_t>(ch);
  // The counter is an int because a byte would wrap before reaching 256. For example, é is found
  // at 0x82.
  for (int byte = 0; byte < 256; ++byte) {
    if (kGlyphs[byte] == ch) return static_cast<std::uint8_t>(byte);
  }
  return std::nullopt;
}

char32_t VisibleGlyph(char32_t ch) {
  const bool control = ch < 0x20 || (ch >= 0x7F && ch < 0xA0);
  // A control character is below 0xA0, so the cast loses nothing: Esc (0x1B) becomes ←.
  return control ? Cp437Glyph(static_cast<std::uint8_t>(ch)) : ch;
}

}  // namespace textui
