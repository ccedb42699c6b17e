// A test fixture: the toolkit started on a fresh memory backend, with
// helpers to read what it presented.
#pragma once

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "textui/core/cell.h"
#include "textui/core/memory_backend.h"
#include "textui/platform/toolkit.h"

namespace textuitest {

class MemoryScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { textui::StartToolkitOn(memory->AsBackend()); }
  void TearDown() override { textui::StopToolkit(); }

  // Every cell and the cursor, as presented after a Refresh.
  struct Picture {
    std::vector<textui::Cell> cells;
    int cursorColumn, cursorRow;
    bool operator==(const Picture& other) const;
  };
  Picture Shown();
  // Fills the screen with varied glyphs and attributes, so a wrong put-back shows.
  void FillWithPattern();
  // Row text of the presented screen, cells column..column+length-1.
  std::string Text(int column, int row, int length);

  std::shared_ptr<textui::MemoryBackend> memory = textui::MakeMemoryBackend();
};

}  // namespace textuitest
