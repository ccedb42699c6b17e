// "Disk Stats" and "Change Dir" on the memory screen: their windows, the cut
// of long paths at the windows' edges, and the pick's change of directory.
#include <unistd.h>

#include "host/dos_path.h"
#include "interactive/operations.h"
#include "tests/interactive/trovex_screen.h"
#include "textui/widgets/window.h"

namespace trovextest {
namespace {

using textui::KeyCode;

// Each test queues its looks (Expect) and keys (Press) first; the operation called afterwards uses
// them up in that order. The queue must therefore follow the order in which the windows appear,
// and locals captured by reference must live until the operation returns. ScriptUsed then shows
// that nothing queued was left over.
class DiskWindows : public TrovexScreen {
 protected:
  void SetUp() override {
    TrovexScreen::SetUp();
    tree_.MakeDirectory("GAMES/CHESS");
    tree_.MakeDirectory("LETTERS");
    // A plain file among the directories, so that the notice's check can tell a listing of
    // subdirectories from a listing of everything.
    tree_.WriteFile("NOTES.TXT", "no directory\r\n");
  }
  // Queues one look and the key that dismisses the notice; call it before the operation, at the
  // point in the script where the notice comes up.
  void ExpectSubdirectoriesNotice() {
    Expect([this] {
      ExpectFrame(5, 8, 75, 10, "**Subdirectories Available**", 0x1E, 0x1F);
      EXPECT_EQ(Row(9), "    │   Subdirectories of Current Drive.  Press Any Key to Continue...    │");
      std::string listing;
      // The rows are joined because only the presence of a name matters, not its place; the line
      // breaks keep a match from running across two rows.
      for (int row = 12; row <= 24; ++row) listing += Row(row) + "\n";
      EXPECT_NE(listing.find("GAMES"), std::string::npos) << listing;
      EXPECT_NE(listing.find("LETTERS"), std::string::npos) << listing;
      EXPECT_EQ(listing.find("NOTES"), std::string::npos) << listing;
    });
    Press(U' ');
  }
};

TEST_F(DiskWindows, StatisticsShowDriveDirectoryAndSixtyFourBitFreeBytes) {
  // More than 2^32 (4,294,967,296), so a count cut to 32 bits would show a different number.
  SetEnv("TROVEX_FREE_BYTES", "123456789012");
  const std::string directory = host::CurrentDirectory();
  // The label takes 26 cells from column 15, so the path starts at column 41 and has 29 cells up
  // to the frame at 70. A longer path would be cut and the comparison with the whole path would
  // fail.
  ASSERT_LE(directory.size(), 29u) << "the temporary directory's path is too long for this test";
  Expect([this, &directory] {
    ExpectFrame(10, 11, 70, 16, "Disk Statistics", 0x5F, 0x5F);
    EXPECT_EQ(Text(15, 12, 27), "Current Logged Drive......C");
    EXPECT_EQ(Text(15, 13, 26 + static_cast<int>(directory.size())), "Current Directory........." + directory);
    // Thousands separated, as the listing shows free bytes.
    EXPECT_EQ(Text(15, 14, 41), "Bytes Free................123,456,789,012");
    EXPECT_EQ(Text(29, 15, 29), "Press Any Key to Continue....");
    // The three colours share background 5 and differ only in the foreground.
    EXPECT_EQ(AttrAt(15, 12), 0x5B);
    EXPECT_EQ(AttrAt(15, 14), 0x5B);
    EXPECT_EQ(AttrAt(29, 15), 0x5F);
    EXPECT_EQ(AttrAt(11, 12), 0x5E);  // the window's own colour
    EXPECT_EQ(AttrAt(70, 12), 0x5F);  // the frame
  });
  Press(U'x');
  ExpectSubdirectoriesNotice();
  trovex::ShowDiskStatistics();
  EXPECT_TRUE(ScriptUsed());
  EXPECT_EQ(textui::OpenWindowCount(), 0);
}

TEST_F(DiskWindows, TheRootReadsAsDriveColonBackslash) {
  ASSERT_EQ(chdir("/"), 0);
  Expect([this] {
    // 26 cells of label, three of path and one blank: the blank proves that nothing follows the
    // backslash.
    EXPECT_EQ(Text(15, 13, 30), "Current Directory.........C:\\ ");
  });
  // One key for the statistics and one for the subdirectories notice, whose content is not looked
  // at here.
  Press(U' ');
  Press(U' ');
  trovex::ShowDiskStatistics();
  EXPECT_TRUE(ScriptUsed());
}

TEST_F(DiskWindows, LongPathsAreCutAtEachWindowsEdge) {
  tree_.MakeDirectory("A_RATHER_LONG_DIRECTORY_NAME/AND_ONE_MORE_LEVEL_OF_IT");
  ASSERT_EQ(chdir((tree_ / "A_RATHER_LONG_DIRECTORY_NAME/AND_ONE_MORE_LEVEL_OF_IT").c_str()), 0);
  const std::string directory = host::CurrentDirectory();
  // Longer than the wider of the two fields, so both windows have to cut: a path of 40 characters
  // would lose 11 in the statistics and 1 in the status window.
  ASSERT_GT(directory.size(), 39u);
  // Statistics: from column 41 to the inner edge at column 69, 29 characters.
  Expect([this, &directory] {
    EXPECT_EQ(Text(41, 13, 29), directory.substr(0, 29));
    // The frame is still whole in the cell right after the last path character.
    EXPECT_EQ(CharAt(70, 13), U'│');
  });
  Press(U' ');
  Press(U' ');
  trovex::ShowDiskStatistics();
  // Status window after a pick left at once: from column 36 to 74, 39 characters.
  Press(U' ');
  // Leaves the pick without a move, so the status window shows the same long path.
  Press(KeyCode::kEscape);
  Expect([this, &directory] {
    ExpectFrame(5, 12, 75, 14, "*** Subdirectory Status ***", 0x1E, 0x1F);
    EXPECT_EQ(Text(10, 13, 26), "Current Directory.........");
    EXPECT_EQ(Text(36, 13, 39), directory.substr(0, 39));
    EXPECT_EQ(CharAt(75, 13), U'│');
  });
  Press(U' ');
  trovex::ChangeWorkingDirectory();
  EXPECT_TRUE(ScriptUsed());
}

TEST_F(DiskWindows, ChangeDirShowsItsInstructionsAndKeepsThePickedDirectory) {
  Expect([this] {
    ExpectFrame(5, 8, 75, 13, "** Change to a Different Subdirectory **", 0x1E, 0x1F);
    const std::string_view rows[] = {
        "       Press Enter to Move to Different Subdirectories.",
        "       Press ESC when the Subdirectory you want is displayed",
        "       in the Window Title Bar.  This will be your new default ",
        "       Subdirectory.  ",
    };
    for (int i = 0; i < 4; ++i) {
      // Reads one cell past each text, so a longer line on the screen fails too.
      EXPECT_EQ(Text(6, 9 + i, static_cast<int>(rows[i].size()) + 1), std::string(rows[i]) + " ") << i;
    }
    EXPECT_EQ(AttrAt(13, 9), 0x1F);
  });
  Press(U' ');
  // The pick: "..", then GAMES and LETTERS; into GAMES, into CHESS, back with "..".
  Expect([this] { EXPECT_EQ(CharAt(25, 10), U'╒'); });
  Press(KeyCode::kRight);
  Press(KeyCode::kEnter);
  // The selection starts at ".." again after each change of directory, so one step right reaches
  // CHESS.
  Press(KeyCode::kRight);
  Press(KeyCode::kEnter);
  Press(KeyCode::kEnter);  // ".." comes first again
  Press(KeyCode::kEscape);
  Expect([this] { EXPECT_NE(Row(13).find("\\GAMES"), std::string::npos) << Row(13); });
  Press(U' ');
  trovex::ChangeWorkingDirectory();
  EXPECT_TRUE(ScriptUsed());
  // The look above would also match a path that goes on below GAMES; this pins the exact
  // directory.
  EXPECT_EQ(host::CurrentHostDirectory(), tree_ / "GAMES");

  // "Disk Stats" now shows GAMES and lists its subdirectory.
  const std::string games = host::CurrentDirectory();
  Expect([this, &games] { EXPECT_EQ(Text(41, 13, 29), games.substr(0, 29)); });
  Press(U' ');
  Expect([this] {
    std::string listing;
    for (int row = 12; row <= 24; ++row) listing += Row(row) + "\n";
    EXPECT_NE(listing.find("CHESS"), std::string::npos) << listing;
    // LETTERS lies beside GAMES, so finding it would mean the listing came from the directory
    // above.
    EXPECT_EQ(listing.find("LETTERS"), std::string::npos) << listing;
  });
  Press(U' ');
  trovex::ShowDiskStatistics();
  EXPECT_TRUE(ScriptUsed());
}

TEST_F(DiskWindows, EscAtOnceInThePickLeavesTheDirectory) {
  Press(U' ');
  Press(KeyCode::kEscape);
  const std::string directory = host::CurrentDirectory();
  Expect([this, &directory] { EXPECT_EQ(Text(36, 13, static_cast<int>(directory.size())), directory); });
  Press(U' ');
  trovex::ChangeWorkingDirectory();
  EXPECT_TRUE(ScriptUsed());
  EXPECT_EQ(host::CurrentHostDirectory(), tree_.path());
}

TEST_F(DiskWindows, WindowsThatCannotOpenEndTheOperationQuietly) {
  // Armed again before the second operation, so that each one meets a failure of its own.
  memory_->FailNextAllocation();
  trovex::ShowDiskStatistics();
  memory_->FailNextAllocation();
  trovex::ChangeWorkingDirectory();
  // No keys are queued, and neither operation may wait for one when its window never opened.
  EXPECT_EQ(memory_->KeyWaits(), 0);
  EXPECT_EQ(textui::OpenWindowCount(), 0);
}

}  // namespace
}  // namespace trovextest
