/*
 * Saves and clears the screen's cursor flag, then restores it and refreshes when the object dies.
 */
#include "textui/hidden_cursor.h"

#include "textui/screen.h"
#include "textui/screen_buffer.h"

namespace textui {

HiddenCursor::HiddenCursor() : wasVisible_(TheScreen().cursorVisible) { TheScreen().cursorVisible = false; }

HiddenCursor::~HiddenCursor() {
  TheScreen().cursorVisible = wasVisible_;
  Refresh();
}

}  // namespace textui
