// The sample screen and key names shared by the probe and the tests.
#include "tests/textui_core/sample_screen.h"

#include "textui/core/screen_buffer.h"
#include "textui/widgets/text_output.h"
#include "textui/widgets/window.h"

namespace textuitest {

using namespace textui;

// Draws a fixed picture through the text output, window and screen buffer calls, and puts keys
// into words, so that separate programs can be compared by cells and by text. The drawing depends
// on the order of its calls, because the text attribute, the cursor and the current window carry
// over from one call to the next.
void DrawSampleScreen() {
  SetTextAttribute(0x1F);
  ClearScreen();
  WriteLine("Plain text output: \xE2\x89\xA1 \xE2\x96\x91\xE2\x96\x92\xE2\x96\x93 \xC3\xA7\xC3\xA9 and a tab\tglyph");
  // Every foreground on every background, with and without blink.
  for (int i = 0; i < 64; ++i) {
    const Attr attr = static_cast<Attr>((i & 0x0F) | ((i >> 1) & 0x70) | (i >= 32 ? 0x80 : 0));
    // Letters run from A to Z and start again, so a cell shifted by one column shows as a wrong
    // letter.
    TheScreen().Put(1 + i, 3, Cell{static_cast<char32_t>(U'A' + (i % 26)), attr});
  }
  GotoXY(1, 25);
  SetTextAttribute(0x9E);
  WriteText("row 25 is kept in the buffer");
  OpenFramedWindow(10, 11, 70, 13, 0x4E, 0x4E, 0x4F, "**ERROR**");
  WriteInWindow("     Sub-Directory Not Found.  Hit any key to continue", 1, 1, 0x4F);
  OpenFramedWindow(20, 7, 60, 9, 0x2F, 0x2F, 0x78, "Which Sub-Directory do you wish to ZIP?");
  WriteInWindow("Sub-Directory Name: ", 1, 3, 0x2F);
  WriteText("GAMES");
}

std::string DescribeKey(const Key& key) {
  // Indexed by the numeric value of KeyCode, so the names must stay in the order of the
  // enumerators, and a new code needs its name at the same place.
  static const char* const kNames[] = {"None", "Char", "Enter", "Escape", "Backspace", "Tab", "Up", "Down",
                                       "Left", "Right", "Home", "End", "PageUp", "PageDown", "Insert", "Delete",
                                       "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
                                       "EndOfInput", "MouseClick", "WheelUp", "WheelDown"};
  std::string text = kNames[static_cast<int>(key.code)];
  if (key.code == KeyCode::kChar) text += " " + std::to_string(static_cast<unsigned>(key.ch));
  if (FromMouse(key)) text += " " + std::to_string(key.at.column) + "," + std::to_string(key.at.row);
  // Each prefix goes in front of the text so far, so the modifier tested last comes first: Ctrl,
  // Alt and Shift with Up give "Ctrl+Alt+Shift+Up".
  if (key.modifiers & kShift) text = "Shift+" + text;
  if (key.modifiers & kAlt) text = "Alt+" + text;
  if (key.modifiers & kCtrl) text = "Ctrl+" + text;
  if (key.modifiers & kMeta) text = "Meta+" + text;
  return text;
}

}  // namespace textuitest
