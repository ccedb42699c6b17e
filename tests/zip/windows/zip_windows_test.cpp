// pkzip and pkunzip on Windows: the DOS attributes and the three NTFS
// times kept and given back, no Unix mode invented, a reparse point never
// entered nor written through, paths past 260 characters, and archives of
// a POSIX host restored as the one rule of zipread says.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"
#include "tests/support/windows/links.h"
#include "host/wide_text.h"
#include "tests/zip/zip_fixture.h"
#include "tests/zip/zip_run.h"
#include "zipread/archive_reader.h"
#include "zipread/entry_attributes.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunResult;
using testsupport::TempTree;
using host::WideText;

// Any length of path, as the wide calls take it.
std::wstring LongForm(const std::string& path) {
  std::wstring wide = WideText(path);
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  return L"\\\\?\\" + wide;
}

DWORD AttributesOf(const std::string& path) { return GetFileAttributesW(LongForm(path).c_str()); }

struct Times {
  FILETIME created{};
  FILETIME accessed{};
  FILETIME written{};
};

HANDLE OpenForAttributes(const std::string& path, DWORD access) {
  return CreateFileW(LongForm(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

Times TimesOf(const std::string& path) {
  Times times;
  HANDLE handle = OpenForAttributes(path, FILE_READ_ATTRIBUTES);
  GetFileTime(handle, &times.created, &times.accessed, &times.written);
  CloseHandle(handle);
  return times;
}

void SetTimes(const std::string& path, const Times& times) {
  HANDLE handle = OpenForAttributes(path, FILE_WRITE_ATTRIBUTES);
  ASSERT_TRUE(SetFileTime(handle, &times.created, &times.accessed, &times.written)) << path;
  CloseHandle(handle);
}

FILETIME Ticks(std::uint64_t ticks) { return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)}; }

std::uint64_t TicksOf(const FILETIME& time) {
  return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

constexpr DWORD kDosBits = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

// What the file system under the test keeps of what a file is given. Wine
// keeps the read-only bit in the Unix mode and the others in an extended
// attribute where the file system has them; it always shows the archive
// bit, and a creation time it can't set.
struct Kept {
  DWORD attributes = kDosBits;  // the bits that come back as they are set
  bool creationTime = true;
};

Kept WhatTheFileSystemKeeps(const TempTree& tree) {
  Kept kept;
  const std::string probe = tree / "probe.txt";
  tree.WriteFile("probe.txt", "");
  for (DWORD bit : {FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM}) {
    SetFileAttributesW(LongForm(probe).c_str(), bit);
    if ((AttributesOf(probe) & bit) == 0) kept.attributes &= ~bit;
  }
  SetFileAttributesW(LongForm(probe).c_str(), FILE_ATTRIBUTE_NORMAL);
  if ((AttributesOf(probe) & FILE_ATTRIBUTE_ARCHIVE) != 0) kept.attributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE);
  Times times = TimesOf(probe);
  times.created = Ticks(TicksOf(times.created) - 10'000'000);
  SetTimes(probe, times);
  kept.creationTime = TicksOf(TimesOf(probe).created) == TicksOf(times.created);
  DeleteFileW(LongForm(probe).c_str());
  return kept;
}

TEST(ZipOnWindows, DosAttributesAndNtfsTimesComeBack) {
  TempTree tree;
  const struct Case {
    const char* name;
    DWORD attributes;
  } cases[] = {
      {"PLAIN.TXT", FILE_ATTRIBUTE_ARCHIVE},
      {"NOARCH.TXT", FILE_ATTRIBUTE_NORMAL},
      {"READONLY.TXT", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE},
      {"HIDDEN.TXT", FILE_ATTRIBUTE_HIDDEN},
      {"SYSTEM.TXT", FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE},
      {"ALL.TXT", kDosBits},
  };
  const Kept kept = WhatTheFileSystemKeeps(tree);
  // Times a tick apart from whole seconds: only the NTFS field keeps them.
  // (The originals' access times move as pkzip reads them.)
  std::vector<Times> set;
  std::uint64_t base = 132'000'000'000'000'000ull;  // 2019, in 100 ns steps since 1601
  for (const Case& c : cases) {
    const std::string path = tree / ("GAMES/" + std::string(c.name));
    tree.WriteFile("GAMES/" + std::string(c.name), c.name);
    set.push_back({Ticks(base + 1), Ticks(base + 20'000'003), Ticks(base + 40'000'007)});
    SetTimes(path, set.back());
    ASSERT_TRUE(SetFileAttributesW(LongForm(path).c_str(), c.attributes)) << c.name;
    base += 864'000'000'000ull;  // a day
  }
  RunResult packed = ziptest::RunTool("pkzip", {"-A", "-p", "-r", "..\\GAMES.ZIP", "*.*"}, tree / "GAMES");
  ASSERT_EQ(packed.status, 0) << packed.errors;

  // Recorded as made on DOS, with the attribute byte and no Unix mode.
  std::string error;
  auto reader = zipread::ArchiveReader::Open(tree / "GAMES.ZIP", error);
  ASSERT_TRUE(reader) << error;
  reader->ForEachEntry([&](const zipread::ArchiveEntry& entry) {
    EXPECT_EQ(entry.madeBy >> 8, 0) << entry.name;
    EXPECT_EQ(entry.externalAttributes >> 16, 0u) << entry.name;
    EXPECT_EQ(entry.unixMode, 0u) << entry.name;
    EXPECT_TRUE(entry.hasNtfsTimes) << entry.name;
    return true;
  });

  RunResult extracted = ziptest::RunTool("pkunzip", {"-d", "GAMES.ZIP", "OUT\\"}, tree.path());
  ASSERT_EQ(extracted.status, 0) << extracted.errors;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::string restored = tree / ("OUT/" + std::string(c.name));
    const Times after = TimesOf(restored);  // before a read moves the access time
    EXPECT_EQ(TicksOf(after.written), TicksOf(set[i].written)) << c.name;
    if (kept.creationTime) {
      EXPECT_EQ(TicksOf(after.created), TicksOf(set[i].created)) << c.name;
    }
    EXPECT_EQ(TicksOf(after.accessed), TicksOf(set[i].accessed)) << c.name;
    EXPECT_EQ(AttributesOf(restored) & kept.attributes, c.attributes & kept.attributes) << c.name;
    EXPECT_EQ(ReadFile(restored), c.name);
  }
  // The files are let go again for the tree's removal.
  for (const Case& c : cases) {
    for (const char* side : {"GAMES/", "OUT/"}) {
      SetFileAttributesW(LongForm(tree / (side + std::string(c.name))).c_str(), FILE_ATTRIBUTE_NORMAL);
    }
  }
}

TEST(ZipOnWindows, ArchivesOfAPosixHostRestoreByTheirModes) {
  TempTree tree;
  ziptest::FixtureEntry readOnly("READONLY.TXT", "kept", "", 0100444);
  ziptest::FixtureEntry writable("WRITABLE.TXT", "free", "", 0100644);
  ziptest::FixtureEntry dosMade("DOSMADE.TXT", "dos", "", 0);
  dosMade.dosAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY;
  tree.WriteFile("POSIX.ZIP", ziptest::MakeZip({readOnly, writable, dosMade}));
  RunResult extracted = ziptest::RunTool("pkunzip", {"POSIX.ZIP", "OUT\\"}, tree.path());
  ASSERT_EQ(extracted.status, 0) << extracted.errors;
  std::string error;
  auto reader = zipread::ArchiveReader::Open(tree / "POSIX.ZIP", error);
  ASSERT_TRUE(reader) << error;
  // What the file system can't keep is not compared.
  const DWORD compared = WhatTheFileSystemKeeps(tree).attributes;
  std::vector<std::string> readOnlyNames;
  reader->ForEachEntry([&](const zipread::ArchiveEntry& entry) {
    const std::string restored = tree / ("OUT/" + entry.name);
    EXPECT_EQ(AttributesOf(restored) & compared, zipread::RestoredDosAttributes(entry) & compared) << entry.name;
    if ((AttributesOf(restored) & FILE_ATTRIBUTE_READONLY) != 0) readOnlyNames.push_back(entry.name);
    SetFileAttributesW(LongForm(restored).c_str(), FILE_ATTRIBUTE_NORMAL);
    return true;
  });
  EXPECT_EQ(readOnlyNames, (std::vector<std::string>{"READONLY.TXT", "DOSMADE.TXT"}));
  EXPECT_EQ(ReadFile(tree / "OUT/WRITABLE.TXT"), "free");
}

// The names of an archive's entries, in its order.
std::vector<std::string> EntryNames(const std::string& archive) {
  std::vector<std::string> names;
  std::string error;
  auto reader = zipread::ArchiveReader::Open(archive, error);
  EXPECT_TRUE(reader) << error;
  if (!reader) return names;
  reader->ForEachEntry([&](const zipread::ArchiveEntry& entry) {
    names.push_back(entry.name);
    return true;
  });
  return names;
}

TEST(ZipOnWindows, AHiddenDirectoryIsEnteredOnlyWhenAsked) {
  TempTree tree;
  if ((WhatTheFileSystemKeeps(tree).attributes & FILE_ATTRIBUTE_HIDDEN) == 0) {
    GTEST_SKIP() << "the file system under the test keeps no hidden attribute";
  }
  tree.WriteFile("GAMES/KEEP.TXT", "kept");
  tree.WriteFile("GAMES/HID/IN.TXT", "inside");
  ASSERT_TRUE(SetFileAttributesW(LongForm(tree / "GAMES/HID").c_str(), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_EQ(ziptest::RunTool("pkzip", {"-A", "-p", "-r", "..\\PLAIN.ZIP", "*.*"}, tree / "GAMES").status, 0);
  EXPECT_EQ(EntryNames(tree / "PLAIN.ZIP"), (std::vector<std::string>{"KEEP.TXT"}));
  ASSERT_EQ(ziptest::RunTool("pkzip", {"-A", "-p", "-r", "-i", "..\\ALL.ZIP", "*.*"}, tree / "GAMES").status, 0);
  EXPECT_EQ(EntryNames(tree / "ALL.ZIP"), (std::vector<std::string>{"HID/", "HID/IN.TXT", "KEEP.TXT"}));
}

TEST(ZipOnWindows, AReparsePointIsNeverEnteredNorWrittenThrough) {
  TempTree tree;
  tree.WriteFile("ELSEWHERE/SECRET.TXT", "not for the archive");
  tree.WriteFile("GAMES/OWN.TXT", "own");
  testsupport::SymbolicLink link(tree / "ELSEWHERE", tree / "GAMES/LINKED", true);
  if (!link.made()) GTEST_SKIP() << "no link to a directory could be made here";
  // Stored as a link where it is a symbolic link Windows shows as one;
  // else (Wine shows the link beneath as a reparse point of no kind it
  // reads) left out with a warning.
  RunResult packed = ziptest::RunTool("pkzip", {"-A", "-p", "-r", "..\\GAMES.ZIP", "*.*"}, tree / "GAMES");
  ASSERT_TRUE(packed.status == 0 || packed.status == 1) << packed.errors;
  const std::vector<std::string> names = EntryNames(tree / "GAMES.ZIP");
  for (const std::string& name : names) EXPECT_EQ(name.find("SECRET"), std::string::npos) << name;
  EXPECT_EQ(packed.status == 1, std::find(names.begin(), names.end(), "LINKED") == names.end()) << packed.errors;

  // An entry below the link's name is not written through it.
  tree.WriteFile("HOSTILE.ZIP", ziptest::MakeZip({{"LINKED/PLANTED.TXT", "planted"}}));
  RunResult extracted = ziptest::RunTool("pkunzip", {"-d", "..\\HOSTILE.ZIP"}, tree / "GAMES");
  EXPECT_EQ(extracted.status, 1) << extracted.errors;
  EXPECT_EQ(AttributesOf(tree / "ELSEWHERE/PLANTED.TXT"), INVALID_FILE_ATTRIBUTES);
}

// Removes what is below a directory at any depth, which the C++ library's
// removal (by paths the system takes whole) can't under Wine.
void RemoveBelow(const std::string& directory) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((LongForm(directory) + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring path = LongForm(directory) + L"\\" + name;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      const std::string below = directory + "/" + std::string(name.begin(), name.end());
      RemoveBelow(below);
      RemoveDirectoryW(path.c_str());
    } else {
      DeleteFileW(path.c_str());
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

TEST(ZipOnWindows, PathsPastTwoHundredSixtyCharactersRoundTrip) {
  TempTree tree;
  std::string relative = "GAMES";
  ASSERT_TRUE(CreateDirectoryW(LongForm(tree / relative).c_str(), nullptr));
  const std::string level = "a-directory-name-of-forty-characters-xyz";
  while ((tree / relative).size() < 400) {
    relative += "/" + level;
    ASSERT_TRUE(CreateDirectoryW(LongForm(tree / relative).c_str(), nullptr)) << relative.size();
  }
  const std::string deepFile = relative + "/DEEP.TXT";
  {
    HANDLE file = CreateFileW(LongForm(tree / deepFile).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, "deep", 4, &written, nullptr);
    CloseHandle(file);
  }
  RunResult packed = ziptest::RunTool("pkzip", {"-A", "-p", "-r", "..\\GAMES.ZIP", "*.*"}, tree / "GAMES");
  ASSERT_EQ(packed.status, 0) << packed.errors;
  RunResult extracted = ziptest::RunTool("pkunzip", {"-d", "GAMES.ZIP", "OUT\\"}, tree.path());
  ASSERT_EQ(extracted.status, 0) << extracted.errors;
  const std::string restored = tree / ("OUT" + deepFile.substr(std::string("GAMES").size()));
  HANDLE file = CreateFileW(LongForm(restored).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << restored.size();
  char content[8] = {};
  DWORD got = 0;
  ::ReadFile(file, content, sizeof content, &got, nullptr);
  CloseHandle(file);
  EXPECT_EQ(std::string(content, got), "deep");
  RemoveBelow(tree.path());
}

}  // namespace
