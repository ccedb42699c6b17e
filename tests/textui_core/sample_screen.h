// A screen drawn the same way by the pseudo-terminal probe and by the tests
// on the memory backend, so the two pictures can be compared cell by cell.
#pragma once

#include <string>

#include "textui/core/key.h"

namespace textuitest {

// Clears the screen and draws text output, every colour, two framed
// windows with text, and a line on row 25.
void DrawSampleScreen();

// A key as one short line ("Up", "Char 19", "EndOfInput").
std::string DescribeKey(const textui::Key& key);

}  // namespace textuitest
