// The message windows on the memory backend: their place, colours and text
// while they wait, one key each, and the caller's window on top afterwards.
#include <functional>

#include <gtest/gtest.h>

#include "common/message_windows.h"
#include "textui/core/cell.h"
#include "textui/core/memory_backend.h"
#include "textui/core/screen_buffer.h"
#include "textui/platform/toolkit.h"
#include "textui/widgets/window.h"

namespace {

using textui::MemoryBackend;

// Corners are inclusive and the frame sits on them, so 10,11 to 70,13 leaves one text row of 59
// columns. An empty rows list means the wording is not pinned; the test then looks only for "Hit
// any key".
struct WindowCase {
  const char* what;
  std::function<void()> show;
  int x1, y1, x2, y2;
  textui::Attr frameAttr, headerAttr, textAttr;
  std::string header;
  std::vector<std::string> rows;
};

// The characters of screen row `row`, columns x1 to x2, as UTF-8.
std::string Cells(const MemoryBackend& screen, int row, int x1, int x2) {
  // Gathered as code points, one per cell, and encoded once at the end, since a frame character
  // takes several bytes in UTF-8.
  std::u32string text;
  for (int column = x1; column <= x2; ++column) text += screen.CellAt(column, row).ch;
  return textui::EncodeUtf8(text);
}

TEST(MessageWindows, ShowTheirTextWaitForOneKeyAndClose) {
  const std::string error = "**ERROR**";
  const WindowCase cases[] = {
      {"not found", common::ShowNotFoundMessage, 10, 11, 70, 13, 0x4E, 0x4F, 0x4F, error,
       {"     Sub-Directory Not Found.  Hit any key to continue"}},
      {"no space", common::ShowNoSpaceMessage, 10, 11, 70, 13, 0x4E, 0x4F, 0x4F, error,
       {"  Insufficient Disk Space.  Hit any key to continue..."}},
      {"archive exists", common::ShowArchiveExistsMessage, 5, 12, 75, 15, 0x1E, 0x1F, 0x1F,
       "*** .DRS File Exists ***",
       {"    A .DRS File Exists.  Only New or modified Files will be Added.",
        "                  Press any key to continue...... "}},
      {"nothing erased", common::ShowNothingErasedMessage, 10, 11, 70, 13, 0x4E, 0x4F, 0x4F, error, {}},
      {"busy", common::ShowBusyMessage, 10, 11, 70, 13, 0x4E, 0x4F, 0x4F, error, {}},
      {"script in the way", common::ShowScriptInTheWayMessage, 10, 11, 70, 13, 0x4E, 0x4F, 0x4F, error, {}},
      {"listing in the way", common::ShowListingInTheWayMessage, 10, 11, 70, 13, 0x4E, 0x4F, 0x4F, error, {}},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh backend per case keeps KeyWaits() counting this message's keys alone.
    std::shared_ptr<MemoryBackend> memory = textui::MakeMemoryBackend();
    textui::StartToolkitOn(memory->AsBackend());
    // A caller's window beneath, as the prompt windows are.
    ASSERT_TRUE(textui::OpenFramedWindow(20, 8, 60, 10, 0x2F, 0x2F, 0x78, "PROMPT"));
    textui::Refresh();
    // Taken after the refresh and before the message opens, to compare with the same row once the
    // message has gone.
    const std::string promptRow = memory->RowText(10);
    std::vector<std::string> seen;
    // Runs when the message asks for its key, the one moment its window can be inspected; the
    // checks on place and colour therefore sit in here.
    memory->SetKeySource([&](MemoryBackend& screen) {
      // The frame row, then the interior rows without the frame.
      seen.push_back(Cells(screen, c.y1, c.x1, c.x2));
      for (int row = c.y1 + 1; row < c.y2; ++row) seen.push_back(Cells(screen, row, c.x1 + 1, c.x2 - 1));
      EXPECT_EQ(screen.CellAt(c.x1, c.y1).ch, U'\u2552');
      EXPECT_EQ(screen.CellAt(c.x1, c.y1).attr, c.frameAttr);
      // The header is centred on the frame, rounding left: for columns 10 to 70 and nine
      // characters, 10 + (61 - 9) / 2 = 36.
      const int headerColumn = c.x1 + (c.x2 - c.x1 + 1 - static_cast<int>(c.header.size())) / 2;
      EXPECT_EQ(screen.CellAt(headerColumn, c.y1).attr, c.headerAttr);
      EXPECT_EQ(screen.CellAt(c.x1 + 1, c.y1 + 1).attr, c.textAttr);
      return textui::CharKey(U'x');
    });
    c.show();
    EXPECT_EQ(memory->KeyWaits(), 1);
    // The one window left is the prompt opened above.
    EXPECT_EQ(textui::OpenWindowCount(), 1);
    textui::Refresh();
    EXPECT_EQ(memory->RowText(10), promptRow);
    // Row 12 is covered by every message but lies below the prompt, so it must be blank again.
    EXPECT_EQ(memory->RowText(12), std::string(80, ' '));
    // One frame row plus y2 - y1 - 1 interior rows. Asserted because seen is indexed below.
    ASSERT_EQ(seen.size(), static_cast<size_t>(c.y2 - c.y1));
    EXPECT_NE(seen[0].find(c.header), std::string::npos) << seen[0];
    for (size_t i = 0; i < c.rows.size(); ++i) {
      const std::string& text = c.rows[i];
      // The rest of the row must be blanks: 54 characters of text in 59 columns leave 5. The
      // subtraction is unsigned, so an expected row must never be longer than the interior.
      EXPECT_EQ(seen[i + 1], text + std::string(c.x2 - c.x1 - 1 - text.size(), ' '));
    }
    // Windows of our own wording: one row that fits and asks for a key.
    if (c.rows.empty()) {
      EXPECT_NE(seen[1].find("Hit any key"), std::string::npos) << seen[1];
    }
    textui::StopToolkit();
  }
}

TEST(MessageWindows, AWindowThatCantBeOpenedIsSkipped) {
  std::shared_ptr<MemoryBackend> memory = textui::MakeMemoryBackend();
  textui::StartToolkitOn(memory->AsBackend());
  // Armed after the toolkit has started, so that the failure falls on the message and not on the
  // start.
  memory->FailNextAllocation();
  common::ShowNoSpaceMessage();
  // With no window shown, waiting for a key would leave the user at a screen that doesn't say why.
  EXPECT_EQ(memory->KeyWaits(), 0);
  EXPECT_EQ(textui::OpenWindowCount(), 0);
  textui::StopToolkit();
}

}  // namespace
