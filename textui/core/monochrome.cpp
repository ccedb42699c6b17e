/*
 * Reduces a colour attribute to one of three by bit tests alone.
 */
#include "textui/core/monochrome.h"

namespace textui {

Attr MonochromeAttr(Attr attr) {
  const Attr blink = attr & 0x80;
  const int foreground = attr & 0x0F, background = (attr >> 4) & 0x07;
  // 0x1E becomes 0x70, but 0x1F falls through to 0x0F.
  if (background != 0 && foreground != 0x0F) return blink | 0x70;
  return blink | (foreground & 0x08 ? 0x0F : 0x07);
}

}  // namespace textui
