// The shrink's erase on Windows: a file whose DOS attributes changed, or
// whose bytes changed with every time put back, is kept; and a file held for
// its erase can't be written, erased or renamed by another program until it
// goes.
#include <gtest/gtest.h>
#include <windows.h>

#include "host/file_open.h"
#include "host/held_file.h"
#include "tests/doscmd/doscmd_run.h"
#include "tests/doscmd/proven_tree.h"
#include "tests/support/windows/wide_text.h"

namespace {

using doscmdtest::ProvenTree;
using doscmdtest::RunDoscmd;
using testsupport::PathExists;
using testsupport::ReadFile;
using testsupport::RunResult;
using testsupport::TempTree;
using testsupport::WideText;

HANDLE OpenForWriting(const std::string& path) {
  return CreateFileW(WideText(path).c_str(), GENERIC_READ | GENERIC_WRITE | FILE_WRITE_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
}

// The content of a file that a hold lets readers at: one that lets others
// delete it (the hold asks for that right).
std::string ReadSharingAll(const std::string& path) {
  const HANDLE file = CreateFileW(WideText(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                  nullptr);
  if (file == INVALID_HANDLE_VALUE) return "";
  char buffer[256];
  DWORD got = 0;
  const bool read = ::ReadFile(file, buffer, sizeof buffer, &got, nullptr);
  CloseHandle(file);
  return read ? std::string(buffer, got) : "";
}

// Writes over the first byte, then puts back every time the file had,
// change time included where the file system lets it be set: only the
// bytes tell.
void ChangeByteKeepingTimes(const std::string& path) {
  const HANDLE file = OpenForWriting(path);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  FILE_BASIC_INFO before{};
  ASSERT_TRUE(GetFileInformationByHandleEx(file, FileBasicInfo, &before, sizeof before));
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, "T", 1, &written, nullptr));
  SetFileInformationByHandle(file, FileBasicInfo, &before, sizeof before);
  CloseHandle(file);
}

TEST(WindowsProvenErase, KeepsAFileWhoseAttributesOrBytesChanged) {
  const struct {
    const char* what;
    void (*change)(const std::string& path);
  } cases[] = {
      {"hidden now",
       [](const std::string& path) {
         ASSERT_TRUE(SetFileAttributesW(WideText(path).c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
       }},
      {"archive attribute cleared",
       [](const std::string& path) { ASSERT_TRUE(SetFileAttributesW(WideText(path).c_str(), FILE_ATTRIBUTE_NORMAL)); }},
      {"a byte changed, the times put back", ChangeByteKeepingTimes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree tree;
    tree.WriteFile("G/A.TXT", "the first file");
    tree.WriteFile("G/B.TXT", "the second file");
    ASSERT_TRUE(SetFileAttributesW(WideText(tree / "G/A.TXT").c_str(), FILE_ATTRIBUTE_ARCHIVE));
    const ProvenTree proven(tree, "G", {"A.TXT", "B.TXT"});
    c.change(tree / "G/A.TXT");
    const std::string changed = ReadFile(tree / "G/A.TXT");
    const RunResult result = proven.RunErase();
    EXPECT_NE(result.status, 0);
    EXPECT_EQ(result.errors, "Kept, changed after the check: " + proven.DosName("A.TXT") + "\r\n");
    EXPECT_EQ(ReadFile(tree / "G/A.TXT"), changed);
    EXPECT_FALSE(PathExists(tree / "G/B.TXT"));
  }
}

// What the erase holds, another program can't touch: its writes, erases and
// renames all fail while the hold lasts, and the erase by the held handle
// takes the name.
TEST(WindowsProvenErase, AHeldFileIsWrittenByNoOneElse) {
  TempTree tree;
  tree.WriteFile("G/A.TXT", "held");
  const host::UniqueFd directory = host::OpenForReading(tree / "G");
  ASSERT_TRUE(directory.valid());
  host::HeldFile held(directory.get(), "A.TXT");
  ASSERT_TRUE(held.opened()) << held.error();
  EXPECT_FALSE(held.WantedForWriting());

  const char* others[] = {"echo more>>G\\A.TXT", "echo over>G\\A.TXT", "erase G\\A.TXT"};
  for (const char* line : others) {
    SCOPED_TRACE(line);
    RunDoscmd(line, tree.path());
    EXPECT_EQ(ReadSharingAll(tree / "G/A.TXT"), "held");
  }
  EXPECT_FALSE(MoveFileW(WideText(tree / "G/A.TXT").c_str(), WideText(tree / "G/MOVED.TXT").c_str()));
  EXPECT_FALSE(DeleteFileW(WideText(tree / "G/A.TXT").c_str()));
  const HANDLE writer = OpenForWriting(tree / "G/A.TXT");
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);

  EXPECT_EQ(held.Erase(), 0);
  EXPECT_FALSE(PathExists(tree / "G/A.TXT"));
}

// A file another program has open for writing can't be held at all.
TEST(WindowsProvenErase, NoHoldOnAFileOpenForWriting) {
  TempTree tree;
  tree.WriteFile("G/A.TXT", "written");
  const host::UniqueFd directory = host::OpenForReading(tree / "G");
  const HANDLE writer = OpenForWriting(tree / "G/A.TXT");
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  const host::HeldFile held(directory.get(), "A.TXT");
  EXPECT_FALSE(held.opened());
  EXPECT_TRUE(held.WantedForWriting());
  CloseHandle(writer);
  EXPECT_TRUE(PathExists(tree / "G/A.TXT"));
}

}  // namespace
