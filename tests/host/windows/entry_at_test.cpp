// The Windows side of what the erase by proof stands on: names below a held
// directory are single components (never a path, never a file's stream),
// a name is erased only while it is the file expected, the scratch file is
// no one else's to open and is gone once closed, the file system's clock
// leaves nothing behind, and a Ctrl+C ending is 128 + SIGINT.
#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <csignal>
#include <filesystem>

#include "host/entry_at.h"
#include "host/change_time.h"
#include "host/file_open.h"
#include "host/fd_io.h"
#include "host/scratch_file.h"
#include "host/tree_path.h"
#include "host/wait_status.h"
#include "tests/support/temp_tree.h"
#include "tests/support/windows/wide_text.h"

namespace {

namespace fs = std::filesystem;
using testsupport::PathExists;
using testsupport::TempTree;
using testsupport::WideText;

TEST(WindowsEntryAt, NamesAreOneComponentAndNoStream) {
  TempTree tree;
  tree.WriteFile("T/SUB/F.TXT", "inside");
  const host::UniqueFd root = host::OpenForReading(tree / "T");
  ASSERT_TRUE(root.valid());
  for (const char* name : {"SUB\\F.TXT", "SUB/F.TXT", "F.TXT:stream", "F.TXT::$DATA", ".", "..", ""}) {
    SCOPED_TRACE(name);
    errno = 0;
    EXPECT_FALSE(host::StatusAt(root.get(), name));
    EXPECT_EQ(errno, EINVAL);
    EXPECT_FALSE(host::OpenDirectoryAt(root.get(), name).valid());
    EXPECT_FALSE(host::OpenFileAt(root.get(), name).valid());
  }
  host::TreeResolver resolver(root.get());
  errno = 0;
  EXPECT_FALSE(resolver.OpenParent("SUB\\..\\SUB/F.TXT"));
  EXPECT_EQ(errno, EINVAL);
  const std::optional<host::TreeResolver::Parent> parent = resolver.OpenParent("SUB/F.TXT");
  ASSERT_TRUE(parent);
  const std::optional<host::FileStatus> status = host::StatusAt(parent->directoryFd, parent->name);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->kind, host::FileKind::kRegular);
  EXPECT_EQ(status->size, 6u);
  errno = 0;
  EXPECT_FALSE(host::OpenDirectoryAt(parent->directoryFd, "F.TXT").valid());
  EXPECT_EQ(errno, ENOTDIR);
  const host::UniqueFd file = host::OpenFileAt(parent->directoryFd, "F.TXT");
  char content[16];
  EXPECT_EQ(host::ReadSome(file.get(), content, sizeof content), 6);
  EXPECT_FALSE(host::OpenFileAt(root.get(), "SUB").valid());
}

TEST(WindowsEntryAt, ErasesANameOnlyWhileItIsTheFileExpected) {
  TempTree tree;
  tree.WriteFile("T/A.TXT", "first");
  tree.WriteFile("T/B.TXT", "second");
  const host::UniqueFd root = host::OpenForReading(tree / "T");
  const std::optional<host::FileStatus> a = host::StatusAt(root.get(), "A.TXT");
  const std::optional<host::FileStatus> b = host::StatusAt(root.get(), "B.TXT");
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->identity, b->identity);
  EXPECT_EQ(host::EraseNameAt(root.get(), "A.TXT", b->identity), ESTALE);
  EXPECT_TRUE(PathExists(tree / "T/A.TXT"));
  EXPECT_EQ(host::EraseNameAt(root.get(), "A.TXT", a->identity), 0);
  EXPECT_FALSE(PathExists(tree / "T/A.TXT"));
  EXPECT_EQ(host::EraseNameAt(root.get(), "A.TXT", a->identity), ENOENT);
}

// The scratch file lies in the user's temporary directory, where no one
// else can open it while it is open, and is gone with its last handle.
TEST(WindowsScratchFile, NoOneElseOpensItAndItGoesWhenClosed) {
  wchar_t directory[MAX_PATH + 1];
  ASSERT_GT(GetTempPathW(MAX_PATH + 1, directory), 0u);
  const auto namesNow = [&] {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(directory)) {
      if (entry.path().filename().wstring().starts_with(L"trovex-scratch-test-")) ++count;
    }
    return count;
  };
  const std::size_t before = namesNow();
  host::UniqueFd scratch = host::MakeScratchFile("trovex-scratch-test");
  ASSERT_TRUE(scratch.valid());
  ASSERT_TRUE(host::WriteAllAt(scratch.get(), "proof", 5, 0));
  char back[5];
  EXPECT_EQ(host::ReadAt(scratch.get(), back, sizeof back, 0), 5);
  ASSERT_EQ(namesNow(), before + 1);
  for (const auto& entry : fs::directory_iterator(directory)) {
    if (!entry.path().filename().wstring().starts_with(L"trovex-scratch-test-")) continue;
    const HANDLE other = CreateFileW(entry.path().c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     0, nullptr);
    EXPECT_EQ(other, INVALID_HANDLE_VALUE) << "opened by name";
    if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
  }
  scratch.reset();
  EXPECT_EQ(namesNow(), before);
}

TEST(WindowsFileSystemClock, LeavesNothingBehindAndFollowsTheSystemClock) {
  TempTree tree;
  tree.MakeDirectory("T");
  const host::UniqueFd root = host::OpenForReading(tree / "T");
  const timespec first = host::FileSystemNow(root.get(), -1);
  tree.WriteFile("T/LATER.TXT", "x");
  const timespec second = host::FileSystemNow(root.get(), -1);
  EXPECT_GE(std::pair(second.tv_sec, second.tv_nsec), std::pair(first.tv_sec, first.tv_nsec));
  const std::optional<host::FileStatus> later = host::StatusAt(root.get(), "LATER.TXT");
  ASSERT_TRUE(later);
  // A file written between the two readings may have changed since the first.
  EXPECT_TRUE(host::MayHaveChangedSince(later->changed, first, host::FileClockStep()));
  EXPECT_GT(host::FileClockStep(), 0);
  std::size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(tree / "T")) entries += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(entries, 1u);
}

TEST(WindowsWaitStatus, ControlCIsTheInterruptSignal) {
  EXPECT_EQ(host::ExitStatusOf(0), 0);
  EXPECT_EQ(host::ExitStatusOf(3), 3);
  EXPECT_EQ(host::ExitStatusOf(static_cast<int>(0xC000013A)), 128 + SIGINT);
}

}  // namespace
