// Fuzz target of the window output: any bytes, cut into pieces by the input
// itself, drawn into a rectangle whose size the input picks, must never
// change a cell outside the rectangle nor put the cursor outside it.
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "textui/core/screen_buffer.h"
#include "textui/core/window_terminal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first two bytes: the rectangle's width and height, and where the cursor starts.
  const int width = 1 + data[0] % 16, height = 1 + (data[0] >> 4) % 8;
  const int x1 = 3, y1 = 4, x2 = x1 + width - 1, y2 = y1 + height - 1;
  textui::ScreenBuffer& screen = textui::TheScreen();
  screen.Fill(1, 1, textui::kScreenColumns, textui::kScreenRows, textui::Cell{U'#', 0x07});
  textui::WindowTerminal window(x1, y1, x2, y2, 0x1E, 1 + data[1] % 40, 1 + (data[1] >> 3) % 20);
  // Then pieces: one byte giving the length (low 5 bits), then that many bytes.
  const std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);
  std::size_t at = 0;
  while (at < input.size()) {
    const std::size_t wanted = static_cast<unsigned char>(input[at++]) & 0x1F;
    const std::size_t length = std::min(wanted, input.size() - at);
    window.Feed(input.substr(at, length));
    at += length;
  }
  window.Flush();
  if (screen.cursorColumn < x1 || screen.cursorColumn > x2 || screen.cursorRow < y1 || screen.cursorRow > y2) std::abort();
  for (int row = 1; row <= textui::kScreenRows; ++row) {
    for (int column = 1; column <= textui::kScreenColumns; ++column) {
      const bool inside = column >= x1 && column <= x2 && row >= y1 && row <= y2;
      const textui::Cell cell = screen.Get(column, row);
      if (!inside && (cell.ch != U'#' || cell.attr != 0x07)) std::abort();
      if (inside && cell.ch != U'#' && cell.attr != 0x1E) std::abort();
    }
  }
  return 0;
}
