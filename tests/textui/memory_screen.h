// The fixture of the toolkit's suites: the toolkit started on a fresh
// memory backend for each test, and pictures of the whole screen to compare.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "textui/core/cell.h"
#include "textui/core/memory_backend.h"
#include "textui/platform/toolkit.h"

namespace textuitest {

// Every cell and the cursor, as the memory backend last had them presented.
struct Picture {
  std::vector<textui::Cell> cells;  // row by row
  int cursorColumn = 1, cursorRow = 1;
  const textui::Cell& At(int column, int row) const;  // 1-based
  bool operator==(const Picture& other) const;
};

Picture TakePicture(const textui::MemoryBackend& memory);

// Names the first cell where two pictures differ, or their cursors; empty
// when they are equal.
std::string FirstDifference(const Picture& expected, const Picture& actual);

class MemoryScreenTest : public ::testing::Test {
 protected:
  // A key wait that the test did not script ends whatever waits, and fails.
  void SetUp() override;
  void TearDown() override { textui::StopToolkit(); }

  // The picture after a Refresh.
  Picture Shown();
  // Fills the screen with varied glyphs and attributes, so a wrong put-back
  // shows, and presents it.
  static void FillWithPattern();
  // Row text of the presented screen, cells column..column+length-1.
  std::string Text(int column, int row, int length);

  std::shared_ptr<textui::MemoryBackend> memory = textui::MakeMemoryBackend();
};

}  // namespace textuitest
