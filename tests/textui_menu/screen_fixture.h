// The toolkit started on a fresh memory backend for each test, and a copy of
// the whole screen to compare against.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "textui/core/cell.h"
#include "textui/core/key.h"
#include "textui/core/memory_backend.h"
#include "textui/core/screen_buffer.h"
#include "textui/platform/toolkit.h"

namespace textui_test {

using Picture = std::array<std::array<textui::Cell, textui::kScreenColumns>, textui::kScreenRows>;

inline Picture TakePicture(const textui::MemoryBackend& memory) {
  Picture picture{};
  for (int row = 1; row <= textui::kScreenRows; ++row) {
    for (int column = 1; column <= textui::kScreenColumns; ++column) {
      picture[row - 1][column - 1] = memory.CellAt(column, row);
    }
  }
  return picture;
}

// Names the first cell where two pictures differ; empty when they are equal.
inline std::string FirstDifference(const Picture& expected, const Picture& actual) {
  for (int row = 0; row < textui::kScreenRows; ++row) {
    for (int column = 0; column < textui::kScreenColumns; ++column) {
      const textui::Cell& e = expected[row][column];
      const textui::Cell& a = actual[row][column];
      if (e.ch != a.ch || e.attr != a.attr) {
        return "cell (" + std::to_string(column + 1) + "," + std::to_string(row + 1) + "): expected U+" +
               std::to_string(static_cast<unsigned>(e.ch)) + "/" + std::to_string(e.attr) + ", got U+" +
               std::to_string(static_cast<unsigned>(a.ch)) + "/" + std::to_string(a.attr);
      }
    }
  }
  return {};
}

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    memory_ = textui::MakeMemoryBackend();
    textui::StartToolkitOn(memory_->AsBackend());
    // A key wait that the test did not script ends whatever waits, and fails.
    memory_->SetKeySource([](textui::MemoryBackend&) {
      ADD_FAILURE() << "the toolkit waited for a key the test did not script";
      return textui::NamedKey(textui::KeyCode::kEscape);
    });
  }
  void TearDown() override { textui::StopToolkit(); }

  // Fills the screen with a pattern of letters and colours, so that what
  // is put back or kept can be told from blanks, and presents it.
  static void FillWithPattern() {
    for (int row = 1; row <= textui::kScreenRows; ++row) {
      for (int column = 1; column <= textui::kScreenColumns; ++column) {
        const char32_t ch = U'a' + static_cast<char32_t>((row * 7 + column) % 26);
        textui::TheScreen().Put(column, row, textui::Cell{ch, static_cast<textui::Attr>(0x10 + (row + column) % 7)});
      }
    }
    textui::Refresh();
  }

  std::shared_ptr<textui::MemoryBackend> memory_;
};

}  // namespace textui_test
