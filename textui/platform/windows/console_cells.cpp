/*
 * Converts one model cell to a console cell, narrowing the glyph and masking the attribute.
 */
#include "textui/platform/windows/console_cells.h"

#include "textui/core/cp437.h"
#include "textui/core/monochrome.h"

namespace textui {

WORD ConsoleAttributes(Attr attr, bool monochrome) {
  if (monochrome) attr = MonochromeAttr(attr);
  // Without monochrome, 0x9F becomes 0x1F.
  return static_cast<WORD>(attr & 0x7F);
}

CHAR_INFO ConsoleCell(const Cell& cell, bool monochrome) {
  const char32_t glyph = VisibleGlyph(cell.ch);
  CHAR_INFO shown{};
  // Surrogate values are no characters by themselves, so 0xD800 to 0xDFFF also become U+FFFD.
  shown.Char.UnicodeChar = static_cast<WCHAR>(glyph <= 0xFFFF && (glyph < 0xD800 || glyph > 0xDFFF) ? glyph : 0xFFFD);
  shown.Attributes = ConsoleAttributes(cell.attr, monochrome);
  return shown;
}

}  // namespace textui
