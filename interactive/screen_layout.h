// Screen places shared by the operations: the lower rectangle where the
// outside programs' output runs.
#pragma once

#include <cstddef>

#include "textui/core/cell.h"

namespace trovex {

struct Rectangle {
  int x1, y1, x2, y2;
};

// Rows 12 to 24: the directory listing and the archiver's and extractor's output.
inline constexpr Rectangle kListing = {1, 12, 80, 24};
inline constexpr textui::Attr kListingAttr = 0x07;

// The menu screen's result line: the last row every terminal allowed shows.
// Rows of a notice that goes with it lie above it. Each is cut to one row
// short of the last column.
inline constexpr int kResultRow = 24;
inline constexpr std::size_t kResultWidth = 79;

}  // namespace trovex
