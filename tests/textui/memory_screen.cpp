// The memory-backend fixture.
#include "tests/textui/memory_screen.h"

#include "textui/core/screen_buffer.h"

namespace textuitest {

using namespace textui;

const Cell& Picture::At(int column, int row) const {
  // Row-major index from 1-based coordinates: (1,1) is 0 and (1,2) is kScreenColumns, the first
  // cell after row 1. Nothing checks the range, so both coordinates must lie on the screen.
  return cells[static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1)];
}

bool Picture::operator==(const Picture& other) const { return FirstDifference(*this, other).empty(); }

Picture TakePicture(const MemoryBackend& memory) {
  Picture picture{{}, memory.CursorColumn(), memory.CursorRow()};
  // Rows outside and columns inside: At computes its index from this order.
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) picture.cells.push_back(memory.CellAt(column, row));
  }
  return picture;
}

std::string FirstDifference(const Picture& expected, const Picture& actual) {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& e = expected.At(column, row);
      const Cell& a = actual.At(column, row);
      if (e.ch != a.ch || e.attr != a.attr) {
        return "cell (" + std::to_string(column) + "," + std::to_string(row) + "): expected U+" +
               std::to_string(static_cast<unsigned>(e.ch)) + "/" + std::to_string(e.attr) + ", got U+" +
               std::to_string(static_cast<unsigned>(a.ch)) + "/" + std::to_string(a.attr);
      }
    }
  }
  if (expected.cursorColumn != actual.cursorColumn || expected.cursorRow != actual.cursorRow) {
    return "cursor: expected (" + std::to_string(expected.cursorColumn) + "," + std::to_string(expected.cursorRow) +
           "), got (" + std::to_string(actual.cursorColumn) + "," + std::to_string(actual.cursorRow) + ")";
  }
  return {};
}

void MemoryScreenTest::SetUp() {
  StartToolkitOn(memory->AsBackend());
  memory->SetKeySource([](MemoryBackend&) {
    // A non-fatal failure lets the lambda go on to return a key, so the waiting code gets an
    // answer instead of blocking.
    ADD_FAILURE() << "the toolkit waited for a key the test did not script";
    return NamedKey(KeyCode::kEscape);
  });
}

Picture MemoryScreenTest::Shown() {
  Refresh();
  return TakePicture(*memory);
}

void MemoryScreenTest::FillWithPattern() {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      // Neighbours in a row differ in both glyph and attribute, and a pair comes back only after
      // 11520 cells, the least common multiple of 90 and 256. With 80 columns, (1,1) gives n = 81:
      // glyph 'r' and attribute 81. Glyphs run from '!' to 'z', never a space, so a blanked cell
      // stands out.
      const int n = row * kScreenColumns + column;
      TheScreen().Put(column, row, Cell{static_cast<char32_t>(U'!' + n % 90), static_cast<Attr>(n % 256)});
    }
  }
  Refresh();
}

// Reads the backend's cells, not the toolkit's own buffer, hence the Refresh first. Nothing is
// clipped here, so the caller keeps the whole span inside the row.
std::string MemoryScreenTest::Text(int column, int row, int length) {
  Refresh();
  std::u32string text;
  for (int i = 0; i < length; ++i) text.push_back(memory->CellAt(column + i, row).ch);
  return EncodeUtf8(text);
}

}  // namespace textuitest
