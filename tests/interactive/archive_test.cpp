// Shrinking and restoring real trees with the bundled tools, driven through
// the operations on the memory screen.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include <filesystem>
#include <functional>

#include "common/shrink_steps.h"
#include "host/dos_path.h"
#include "host/unique_fd.h"
#include "interactive/main_menu.h"
#include "interactive/operations.h"
#include "tests/interactive/trovex_screen.h"
#include "tests/support/run_program.h"
#include "textui/widgets/window.h"

namespace fs = std::filesystem;

namespace trovextest {
namespace {

using textui::KeyCode;

constexpr std::string_view kExistsRow1 = "    A .DRS File Exists.  Only New or modified Files will be Added.";
constexpr std::string_view kExistsRow2 = "                  Press any key to continue...... ";
constexpr std::string_view kNoSpaceRow = "  Insufficient Disk Space.  Hit any key to continue...";

// Limits the size of files written by this process and the programs it
// starts, for as long as it lives; writing past it fails with EFBIG.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    oldHandler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit saved_{};
  sighandler_t oldHandler_;
};

class Shrinking : public TrovexScreen {
 protected:
  void SetUp() override {
    TrovexScreen::SetUp();
    tree_.WriteFile("GAMES/README.TXT", "read me\r\n");
    tree_.WriteFile("GAMES/CHESS/OPENINGS.TXT", std::string(5000, 'e'));
    tree_.WriteFile("GAMES/CHESS/SAVES/GAME1.SAV", "e2e4\r\n");
    tree_.MakeDirectory("GAMES/EMPTY");
    tree_.WriteFile("OTHER.TXT", "beside the subdirectory\r\n");
  }

  // Runs the archive operation on the name; answers queues the looks and
  // keys for the windows that follow the prompt.
  void Shrink(std::u32string_view name, const std::function<void()>& answers = {}) {
    Enter(name);
    if (answers) answers();
    trovex::ArchiveSubdirectory();
    ExpectBackInTheTree();
  }
  void Restore(std::u32string_view name, const std::function<void()>& answers = {}) {
    Enter(name);
    if (answers) answers();
    trovex::RestoreSubdirectory();
    ExpectBackInTheTree();
  }
  void ExpectBackInTheTree() {
    EXPECT_TRUE(ScriptUsed());
    EXPECT_EQ(textui::OpenWindowCount(), 0);
    EXPECT_EQ(host::CurrentHostDirectory(), tree_.path());
    EXPECT_FALSE(testsupport::PathExists(tree_ / "SUBDEL.BAT"));
  }
  void ExpectArchiveExistsWindow() {
    Expect([this] {
      ExpectFrame(5, 12, 75, 15, "*** .DRS File Exists ***", 0x1E, 0x1F);
      EXPECT_EQ(Text(6, 13, 66), kExistsRow1);
      EXPECT_EQ(Text(6, 14, 50), kExistsRow2);
      EXPECT_EQ(AttrAt(6, 13), 0x1F);
    });
    Press(U' ');
  }
  void ExpectErrorWindow(std::string_view text) {
    Expect([this, text] {
      ExpectFrame(10, 11, 70, 13, "**ERROR**", 0x4E, 0x4F);
      EXPECT_EQ(Text(11, 12, static_cast<int>(text.size())), text);
    });
    Press(U' ');
  }
  // The tree's own files, without the archive.
  std::map<std::string, std::string> TreeFiles() {
    auto files = Files("GAMES");
    files.erase("GAMES.drs");
    return files;
  }
  long long ArchiveSize() { return static_cast<long long>(fs::file_size(tree_ / "GAMES/GAMES.drs")); }
};

TEST_F(Shrinking, NewArchiveErasesTheTreeButKeepsItsDirectories) {
  Shrink(U"games");  // typed in lower case, used in upper case
  EXPECT_EQ(Files("GAMES").size(), 1u);
  EXPECT_TRUE(testsupport::PathExists(tree_ / "GAMES/GAMES.drs"));
  EXPECT_TRUE(fs::is_directory(tree_ / "GAMES/CHESS/SAVES"));
  EXPECT_TRUE(fs::is_directory(tree_ / "GAMES/EMPTY"));
  EXPECT_TRUE(testsupport::PathExists(tree_ / "OTHER.TXT"));
}

TEST_F(Shrinking, RestoreBringsBackTheSameFilesAndKeepsTheArchive) {
  const auto before = TreeFiles();
  Shrink(U"GAMES");
  ASSERT_TRUE(TreeFiles().empty());
  Restore(U"games");
  EXPECT_EQ(TreeFiles(), before);
  EXPECT_TRUE(testsupport::PathExists(tree_ / "GAMES/GAMES.drs"));
}

TEST_F(Shrinking, SecondShrinkUpdatesTheArchiveWithNewFiles) {
  Shrink(U"GAMES");
  tree_.WriteFile("GAMES/CHESS/NEW.TXT", "added later\r\n");
  Shrink(U"GAMES", [this] { ExpectArchiveExistsWindow(); });
  EXPECT_EQ(Files("GAMES").size(), 1u);
  Restore(U"GAMES");
  EXPECT_EQ(TreeFiles().at("CHESS/NEW.TXT"), "added later\r\n");
  EXPECT_EQ(TreeFiles().at("README.TXT"), "read me\r\n");
}

// A name longer than the field's 8 cells, typed in lower case: found
// whatever its case, its archive named in upper case.
TEST_F(Shrinking, ALongNameIsShrunkAndRestored) {
  tree_.WriteFile("Documents/Letters/TO BOB.TXT", "Dear Bob\r\n");
  tree_.WriteFile("Documents/notes.txt", "notes\r\n");
  const auto before = Files("Documents");
  for (char32_t ch : std::u32string_view(U"documents")) Press(ch);
  Expect([this] { EXPECT_EQ(Text(43, 9, 8), "CUMENTS ") << "the tail in the field's 8 cells"; });
  Press(KeyCode::kEnter);
  trovex::ArchiveSubdirectory();
  ExpectBackInTheTree();
  EXPECT_EQ(Files("Documents").size(), 1u);
  EXPECT_TRUE(testsupport::PathExists(tree_ / "Documents/DOCUMENTS.drs"));
  Restore(U"Documents");
  auto restored = Files("Documents");
  EXPECT_EQ(restored.erase("DOCUMENTS.drs"), 1u);
  EXPECT_EQ(restored, before);
}

TEST_F(Shrinking, UpdateNeedsFreeSpaceOfAtLeastTheArchiveSize) {
  struct Case {
    long long freeBytesLess;  // the free bytes are the archive's size less this
    bool updated;
  } cases[] = {{0, true}, {1, false}};
  Shrink(U"GAMES");
  for (const auto& c : cases) {
    tree_.WriteFile("GAMES/NEW.TXT", "new " + std::to_string(c.freeBytesLess) + "\r\n");
    SetEnv("TROVEX_FREE_BYTES", std::to_string(ArchiveSize() - c.freeBytesLess));
    const std::string archiveBefore = testsupport::ReadFile(tree_ / "GAMES/GAMES.drs");
    Shrink(U"GAMES", [this, &c] {
      ExpectArchiveExistsWindow();
      if (!c.updated) ExpectErrorWindow(kNoSpaceRow);
    });
    EXPECT_EQ(testsupport::PathExists(tree_ / "GAMES/NEW.TXT"), !c.updated) << c.freeBytesLess;
    EXPECT_EQ(testsupport::ReadFile(tree_ / "GAMES/GAMES.drs") == archiveBefore, !c.updated) << c.freeBytesLess;
  }
}

TEST_F(Shrinking, ArchiverThatMakesNoArchiveLeavesTheTreeWhole) {
  // The archiver can't write its archive (a file-size limit it inherits).
  std::string noise(300 * 1024, '\0');
  unsigned state = 54321;
  for (char& byte : noise) byte = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
  tree_.WriteFile("GAMES/NOISE.BIN", noise);
  const auto before = TreeFiles();
  {
    FileSizeLimit limit(128 * 1024);
    Shrink(U"GAMES", [this] { ExpectErrorWindow(kNoSpaceRow); });
  }
  EXPECT_EQ(TreeFiles(), before);
}

// A directory where the archive should go is no archive: refused before
// anything runs, with a window of its own.
TEST_F(Shrinking, ArchiveNameThatIsNoFileIsRefused) {
  tree_.MakeDirectory("GAMES/GAMES.drs");
  const auto before = TreeFiles();
  Shrink(U"GAMES", [this] { ExpectErrorWindow("  The .DRS File is no regular file.  Hit any key..."); });
  EXPECT_EQ(TreeFiles(), before);
  EXPECT_FALSE(testsupport::PathExists(tree_ / "SUBDEL.BAT"));
}

// The archiver fails on a full disk (a file-size limit that the archiver
// inherits) while it updates: its status is not 0 and nothing is erased.
TEST_F(Shrinking, FailedUpdateErasesNothing) {
  Shrink(U"GAMES");
  std::string noise(300 * 1024, '\0');
  unsigned state = 12345;
  for (char& byte : noise) byte = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
  tree_.WriteFile("GAMES/NOISE.BIN", noise);
  tree_.WriteFile("GAMES/README.TXT", "read me again\r\n");
  const auto before = TreeFiles();
  const std::string archiveBefore = testsupport::ReadFile(tree_ / "GAMES/GAMES.drs");
  {
    FileSizeLimit limit(128 * 1024);
    Shrink(U"GAMES", [this] {
      ExpectArchiveExistsWindow();
      Expect([this] {
        // The archiver could not write its archive: no room.
        ExpectFrame(10, 11, 70, 13, "**ERROR**", 0x4E, 0x4F);
        EXPECT_NE(Row(12).find("Insufficient Disk Space"), std::string::npos) << Row(12);
      });
      Press(U' ');
    });
  }
  EXPECT_EQ(TreeFiles(), before);
  EXPECT_EQ(testsupport::ReadFile(tree_ / "GAMES/GAMES.drs"), archiveBefore);
}

// While the archive check runs, a window over the last rows of the lower
// rectangle shows how far it is: its first line and its last always; it is
// gone again once the check is over.
TEST_F(Shrinking, TheCheckShowsItsProgressInAWindowOfItsOwn) {
  std::vector<std::string> shown;
  memory_->SetPresentObserver([&](textui::MemoryBackend& screen) {
    if (screen.RowText(22).find("*** Archive Check ***") == std::string::npos) return;
    const std::string row = screen.RowText(23);
    if (shown.empty() || shown.back() != row) shown.push_back(row);
  });
  Shrink(U"GAMES");
  memory_->SetPresentObserver(nullptr);
  ASSERT_GE(shown.size(), 2u);
  const std::string frame = "\u2502";
  EXPECT_EQ(shown.front(), frame + " Checking 0.0 of 5.0 kB  0%" + std::string(51, ' ') + frame);
  EXPECT_EQ(shown.back(), frame + " Checking 5.0 of 5.0 kB  100%" + std::string(49, ' ') + frame);
  EXPECT_EQ(Files("GAMES").size(), 1u);
  EXPECT_EQ(textui::OpenWindowCount(), 0);
}

// What the archive does not keep of the files erased (here a second name)
// stays on the menu screen with the result line, on the rows above it, cut
// at blanks to fit.
TEST_F(Shrinking, WhatTheArchiveDoesNotKeepStaysOnTheMenuScreen) {
  ASSERT_EQ(link((tree_ / "GAMES/README.TXT").c_str(), (tree_ / "GAMES/SECOND.TXT").c_str()), 0);
  Press(U't');
  Enter(U"GAMES");
  Expect([this] {
    EXPECT_EQ(Row(22), "not kept in the archive: hard links (each name stored as a copy of its own) (2");
    EXPECT_EQ(Row(23), "files)");
    EXPECT_TRUE(Row(24).starts_with("GAMES: 4 files, ")) << Row(24);
  });
  Press(KeyCode::kEscape);
  EXPECT_EQ(trovex::RunMainLoop(), 0);
  EXPECT_TRUE(ScriptUsed());
  EXPECT_EQ(Files("GAMES").size(), 1u);
}

// Ctrl-C typed while the archiver runs in the lower rectangle reaches the
// archiver alone (a stand-in that ends by it): the shrink says it was
// interrupted, never that the archive check failed, and erases nothing.
TEST_F(Shrinking, CtrlCInTheArchiversWindowIsAnInterrupt) {
  const testsupport::TempTree standin;
  standin.WriteFile("pkzip", "#!/bin/sh\nkill -INT $$\n");
  fs::permissions(standin / "pkzip", fs::perms::owner_all);
  SetEnv("PATH", standin.path() + ":" + std::getenv("PATH"));
  const auto before = TreeFiles();
  Shrink(U"GAMES", [this] { ExpectErrorWindow("  Interrupted: nothing more erased.  Hit any key..."); });
  EXPECT_EQ(TreeFiles(), before);
}

// A SUBDEL.BAT of the user's own, or another shrink at work in the same
// directory: the operation says so and touches nothing.
TEST_F(Shrinking, ScriptOfTheUsersOrABusyDirectoryStopsTheShrink) {
  struct Case {
    const char* what;
    bool usersScript;
    std::string_view message;
  } cases[] = {{"the user's SUBDEL.BAT", true, "SUBDEL.BAT"}, {"another shrink's script", false, "Another Trovex"}};
  const host::UniqueFd work(open(tree_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  for (const auto& c : cases) {
    if (c.usersScript) tree_.WriteFile("SUBDEL.BAT", "@echo my own batch file\r\n");
    common::EraseScriptFile otherShrink;
    if (!c.usersScript) {
      ASSERT_EQ(otherShrink.Make(work.get()), common::ScriptStart::kWritten);
    }
    const auto before = Files("");
    Enter(U"GAMES");
    Expect([this, &c] {
      ExpectFrame(10, 11, 70, 13, "**ERROR**", 0x4E, 0x4F);
      EXPECT_NE(Row(12).find(c.message), std::string::npos) << c.what << ": " << Row(12);
    });
    Press(U' ');
    trovex::ArchiveSubdirectory();
    EXPECT_TRUE(ScriptUsed()) << c.what;
    EXPECT_EQ(textui::OpenWindowCount(), 0) << c.what;
    EXPECT_EQ(host::CurrentHostDirectory(), tree_.path()) << c.what;
    EXPECT_EQ(Files(""), before) << c.what;
    std::filesystem::remove(tree_ / "SUBDEL.BAT");
  }
}

// A missing archive is the extractor's to report: no window of the
// operation's own waits, and the operation returns with no result line.
TEST_F(Shrinking, RestoreWithoutAnArchiveRunsTheExtractorAndReturns) {
  const auto before = TreeFiles();
  Enter(U"GAMES");
  EXPECT_EQ(trovex::RestoreSubdirectory(), "");
  ExpectBackInTheTree();
  EXPECT_EQ(memory_->KeyWaits(), 6) << "the prompt's keys, and no key more";
  EXPECT_EQ(TreeFiles(), before);
}

// What can't be made once the operation is inside the subdirectory is
// undone: back in the directory above, the prompt closed, no erase script.
TEST_F(Shrinking, ScreenThatCannotBeSavedUndoesTheOperation) {
  const auto before = Files("");
  using Operation = void (*)();
  for (Operation operation : {Operation{[] { trovex::ArchiveSubdirectory(); }},
                              Operation{[] { trovex::RestoreSubdirectory(); }}, Operation{trovex::ViewArchive}}) {
    for (char32_t ch : std::u32string_view(U"GAMES")) Press(ch);
    Expect([this] { memory_->FailNextAllocation(); });
    Press(KeyCode::kEnter);
    operation();
    ExpectBackInTheTree();
    EXPECT_EQ(Files(""), before);
  }
}

TEST_F(Shrinking, ViewingLeavesNothingBehind) {
  Shrink(U"GAMES");
  const auto before = Files("");
  Enter(U"games");
  trovex::ViewArchive();
  ExpectBackInTheTree();
  EXPECT_EQ(Files(""), before);
}

// Without an archive the lister complains and the viewer still runs; no
// window of the operation's own waits, and the listing file goes. The
// viewer here is a batch file first on PATH that notes what it was shown.
TEST_F(Shrinking, ViewingWithoutAnArchiveStillRunsTheViewer) {
  const auto before = Files("GAMES");
  tree_.WriteFile("viewer/LIST.BAT", "@type %1 > SEEN.TXT\r\n");
  SetEnv("PATH", tree_ / "viewer" + ":" + std::getenv("PATH"));
  Enter(U"GAMES");
  trovex::ViewArchive();
  ExpectBackInTheTree();
  EXPECT_EQ(memory_->KeyWaits(), 6) << "the prompt's keys, and no key more";
  auto after = Files("GAMES");
  EXPECT_EQ(after.erase("SEEN.TXT"), 1u) << "the viewer ran";
  EXPECT_EQ(after, before);
}

TEST_F(Shrinking, ViewingLeavesAListingFileOfTheUsersAlone) {
  Shrink(U"GAMES");
  tree_.WriteFile("GAMES/DRS.LST", "my own notes\r\n");
  const auto before = Files("");
  Enter(U"GAMES");
  Expect([this] { EXPECT_NE(Row(12).find("DRS.LST"), std::string::npos) << Row(12); });
  Press(U' ');
  trovex::ViewArchive();
  ExpectBackInTheTree();
  EXPECT_EQ(Files(""), before);
}

}  // namespace
}  // namespace trovextest
