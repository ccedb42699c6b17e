// The attributes that stand for the colours where no colour is wanted
// (NO_COLOR): plain, bright and reverse video.
#pragma once

#include "textui/core/cell.h"

namespace textui {

// The monochrome attribute that stands for a colour attribute, blink kept:
// 0x70 (reverse video) for a coloured background (bars, highlights,
// fields, windows), but 0x0F for bright white on one, which is how windows
// set their text apart from their frames and fields; else 0x0F for a bright
// foreground and 0x07 for the rest. The three stand for themselves.
Attr MonochromeAttr(Attr attr);

}  // namespace textui
