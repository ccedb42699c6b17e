/*
 * Turns the cursor flag off and later puts the saved value back, so nested objects keep it hidden.
 */
#include "textui/platform/hidden_cursor.h"

#include "textui/core/screen_buffer.h"
#include "textui/platform/toolkit.h"

namespace textui {

HiddenCursor::HiddenCursor() : wasVisible_(TheScreen().cursorVisible) { TheScreen().cursorVisible = false; }

HiddenCursor::~HiddenCursor() {
  TheScreen().cursorVisible = wasVisible_;
  Refresh();
}

}  // namespace textui
