// Code page 437: the DOS character set, as the 256 glyphs a DOS screen shows
// for each byte. Used where a byte (or a control character) must become a
// visible glyph, and to find the upper case of the code page's letters.
#pragma once

#include <cstdint>
#include <optional>

namespace textui {

// The glyph the DOS screen shows for a byte (0x00 shows as a blank, 0xFF as
// the no-break space).
char32_t Cp437Glyph(std::uint8_t byte);

// The byte whose glyph is ch; nullopt for characters the code page lacks.
std::optional<std::uint8_t> Cp437Byte(char32_t ch);

// A character as a screen cell can show it: control characters (C0, DEL and
// C1) become the glyph of their byte value, everything else stays.
char32_t VisibleGlyph(char32_t ch);

}  // namespace textui
