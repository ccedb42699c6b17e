// Reading archives as other tools and damage leave them: data descriptors,
// extra-field times, odd entries, owners, bytes around the archive, salvage of damaged archives,
// duplicate names, and memory that stays bounded however many entries.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "tests/support/temp_tree.h"
#include "tests/zip/zip_fixture.h"
#include "tests/zip/zip_test_tree.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempTree;
using ziptest::FixtureEntry;
using ziptest::MakeZip;
using ziptest::RunTool;

std::string Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos ? "" : "missing \"" + part + "\" in:\n" + text;
}

TEST(ZipReading, DataDescriptorsAreRead) {
  TempTree tree;
  tree.WriteFile("a.txt", "hello\n");
  // Written to a pipe, so sizes and CRC follow the data.
  auto made = RunTool("/bin/sh", {"-c", "zip -q - a.txt | cat > piped.zip"}, tree.path());
  ASSERT_EQ(made.status, 0) << made.errors;
  tree.WriteFile("stored.zip", MakeZip({{"b.txt", "stored with a descriptor"}}, {.descriptors = true}));
  for (const char* archive : {"piped.zip", "stored.zip"}) {
    SCOPED_TRACE(archive);
    auto tested = RunTool("pkunzip", {"-t", archive}, tree.path());
    EXPECT_EQ(tested.status, 0) << tested.errors;
  }
  tree.MakeDirectory("OUT");
  ASSERT_EQ(RunTool("pkunzip", {"-d", "../piped.zip"}, tree / "OUT").status, 0);
  EXPECT_EQ(ReadFile(tree / "OUT/a.txt"), "hello\n");

  // An update keeps the entries of such an archive.
  tree.WriteFile("SRC/c.txt", "added");
  fs::copy_file(tree / "piped.zip", tree / "SRC/piped.zip");
  auto updated = RunTool("pkzip", {"-u", "piped.zip", "c.txt"}, tree / "SRC");
  ASSERT_EQ(updated.status, 0) << updated.errors;
  auto listed = RunTool("pkunzip", {"-v", "piped.zip"}, tree / "SRC");
  EXPECT_EQ(Contains(listed.output, " a.txt"), "");
  EXPECT_EQ(Contains(listed.output, " c.txt"), "");
}

TEST(ZipReading, ExtraFieldTimesAreRestored) {
  // A 32-bit extended time is read as its DOS time beside it tells: past
  // 2038 beside a DOS time as late, before 1970 (written signed) beside the
  // DOS floor of 1980; a finer NTFS time wins over it.
  constexpr std::int64_t k2039 = 2177452800;  // 2039-01-01, past the signed 32-bit range
  constexpr std::uint16_t kDos2039 = (2039 - 1980) << 9 | 1 << 5 | 1;
  constexpr std::uint16_t kDosFloor = 1 << 5 | 1;  // 1980-01-01
  constexpr std::uint16_t kDos2020 = 0x5021;
  constexpr std::uint64_t kTicksTo1970 = 116444736000000000ULL;
  struct Case {
    const char* name;
    std::string extra;
    std::uint16_t dosDate;
    std::int64_t seconds;
    long nanoseconds;
  };
  const std::vector<Case> cases = {
      {"extended.txt", ziptest::ExtendedTimeField(k2039), kDos2039, k2039, 0},
      {"before1970.txt", ziptest::ExtendedTimeField(static_cast<std::uint32_t>(-86400)), kDosFloor, -86400, 0},
      {"ntfs.txt", ziptest::NtfsTimeField(kTicksTo1970 + 1600000000ULL * 10000000 + 1234567), kDos2020, 1600000000,
       123456700},
      {"both.txt",
       ziptest::ExtendedTimeField(1500000000) + ziptest::NtfsTimeField(kTicksTo1970 + 1600000000ULL * 10000000 + 5),
       kDos2020, 1600000000, 500},
  };
  std::vector<FixtureEntry> entries;
  for (const Case& c : cases) {
    entries.push_back({c.name, "x", c.extra});
    entries.back().dosDate = c.dosDate;
  }
  TempTree tree;
  tree.WriteFile("t.zip", MakeZip(entries));
  tree.MakeDirectory("OUT");
  auto result = RunTool("pkunzip", {"-d", "../t.zip"}, tree / "OUT");
  ASSERT_EQ(result.status, 0) << result.errors;
  for (const Case& c : cases) {
    struct stat st;
    ASSERT_EQ(stat((tree / ("OUT/" + std::string(c.name))).c_str(), &st), 0) << c.name;
    EXPECT_EQ(st.st_mtim.tv_sec, c.seconds) << c.name;
    EXPECT_EQ(st.st_mtim.tv_nsec, c.nanoseconds) << c.name;
  }
}

TEST(ZipReading, BytesAroundTheArchiveAreSkippedWithAWarning) {
  const std::string archive = MakeZip({{"a.txt", "first"}, {"b.txt", "second"}});
  struct Case {
    const char* what;
    std::string bytes;
    const char* warning;
  };
  const std::vector<Case> cases = {
      {"a newline after the end", archive + "\n", "1 bytes after the end of the archive"},
      {"a self-extractor stub before", std::string(5000, '\x90') + archive, "5000 bytes before the archive"},
      {"a spanning marker at the start", std::string("PK\x07\x08", 4) + archive, "spanning marker"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree tree;
    tree.WriteFile("a.zip", c.bytes);
    tree.MakeDirectory("OUT");
    auto result = RunTool("pkunzip", {"-d", "../a.zip"}, tree / "OUT");
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(Contains(result.errors, c.warning), "");
    EXPECT_EQ(ReadFile(tree / "OUT/b.txt"), "second");
  }
}

// Thirty entries of equal length; damage is done to the archive's bytes.
struct SalvageFixture {
  static constexpr int kCount = 30;
  std::vector<FixtureEntry> entries;
  std::string bytes;

  SalvageFixture() {
    for (int i = 0; i < kCount; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "f%02d.txt", i);
      entries.push_back({name, std::string(200, static_cast<char>('a' + i % 26)), ziptest::ExtendedTimeField(1600000000)});
    }
    bytes = MakeZip(entries);
  }
  std::size_t LocalLength() const { return 30 + 7 + 9 + 200; }
  std::size_t CentralStart() const { return kCount * LocalLength(); }
  std::size_t CentralRecord(int i) const { return CentralStart() + i * (46 + 7 + 9); }
};

// Entries as some writers make them, each in an archive of its own: what
// the listing shows, what extracting does, and the status.
TEST(ZipReading, OddEntriesAreListedAndExtractedAsTheyAre) {
  struct Case {
    const char* what;
    std::string archive;
    const char* listed;     // in the listing's line
    int status;             // of pkunzip -d
    const char* message;    // on standard error
    std::function<void(const std::string&)> expect;  // on the target
  };
  FixtureEntry dosDirectory("OLDDIR", "", "", 0);
  dosDirectory.dosAttributes = 0x10;
  FixtureEntry deflate64("big.bin", "data", "");
  deflate64.method = 9;
  // As pkzip on Windows records them: DOS attributes, no Unix mode.
  FixtureEntry windowsReadOnly("LOCKED.TXT", "locked", "", 0);
  windowsReadOnly.dosAttributes = 0x21;  // read-only, archive
  FixtureEntry windowsHidden("HIDDEN.TXT", "hidden", "", 0);
  windowsHidden.dosAttributes = 0x22;  // hidden, archive
  const auto permissions = [](const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 0777;
  };
  const std::vector<Case> cases = {
      {"a DOS directory without a slash", MakeZip({dosDirectory}), " OLDDIR", 0, "",
       [](const std::string& out) { EXPECT_TRUE(fs::is_directory(out + "/OLDDIR")); }},
      {"Windows-made files: read-only ones without write bits", MakeZip({windowsReadOnly, windowsHidden}), " LOCKED.TXT",
       0, "",
       [&](const std::string& out) {
         const mode_t made = permissions(out + "/HIDDEN.TXT");
         EXPECT_NE(made & 0200, 0u);
         EXPECT_EQ(permissions(out + "/LOCKED.TXT"), made & ~0222u);
         EXPECT_EQ(ReadFile(out + "/LOCKED.TXT"), "locked");
       }},
      {"deflate64, named in full", MakeZip({deflate64}), " deflate64 ", 1, "deflate64 compression is not supported",
       [](const std::string& out) { EXPECT_FALSE(fs::exists(out + "/big.bin")); }},
      {"a control character in the name", MakeZip({{"esc\x1b[2Jname", "x"}}), " esc?[2Jname", 0, "",
       [](const std::string& out) { EXPECT_EQ(ReadFile(out + "/esc\x1b[2Jname"), "x"); }},
      // 2^64 - 1 for both sizes in a ZIP64 field: no archive holds that much.
      {"sizes past any archive", ReadFile(TROVEX_CORPUS_DIR "/incons-zip64-checkcons-overflow.zip"), " A", 3,
       "compressed size larger than the archive", [](const std::string& out) { EXPECT_FALSE(fs::exists(out + "/A")); }},
  };
  std::string leftOut;  // the cases whose archive comes from the corpus, when it is missing
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.archive.empty()) {
      leftOut += std::string(leftOut.empty() ? "" : ", ") + c.what;
      continue;
    }
    TempTree tree;
    tree.WriteFile("a.zip", c.archive);
    auto listed = RunTool("pkunzip", {"-v", "a.zip"}, tree.path());
    EXPECT_EQ(Contains(listed.output, c.listed), "");
    EXPECT_EQ(listed.output.find('\x1b'), std::string::npos) << "a control character reached the terminal";
    tree.MakeDirectory("OUT");
    auto extracted = RunTool("pkunzip", {"-d", "../a.zip"}, tree / "OUT");
    EXPECT_EQ(extracted.status, c.status) << extracted.errors;
    EXPECT_EQ(Contains(extracted.errors, c.message), "");
    EXPECT_EQ(extracted.output.find('\x1b'), std::string::npos) << "a control character reached the terminal";
    c.expect(tree / "OUT");
  }
  // The other cases ran; the test still tells that it did not run them all.
  if (!leftOut.empty()) GTEST_SKIP() << "left out " << leftOut << ": " << ziptest::MissingCorpus();
}

// The Unix owner field: as root, pkunzip gives the owner and group back.
// Python's zipfile (as Info-ZIP) writes exactly 65,535 entries with a count
// of 0xFFFF and no ZIP64 record: the count is taken as it is, so the
// archive is read whole, and updated with every entry kept.
TEST(ZipReading, ExactlyAFullCountWithoutZip64IsTheCount) {
  TempTree tree;
  tree.WriteFile("GAMES/new.txt", "new");
  auto made = RunTool("/usr/bin/python3", {"-c",
                                  "import zipfile\n"
                                  "with zipfile.ZipFile('GAMES/GAMES.drs', 'w') as z:\n"
                                  "    for i in range(65535): z.writestr('d%02d/f%05d' % (i % 50, i), '')\n"},
                      tree.path());
  ASSERT_EQ(made.status, 0) << made.errors;
  auto tested = RunTool("pkunzip", {"-t", "GAMES.drs"}, tree / "GAMES");
  EXPECT_EQ(tested.status, 0) << tested.errors;
  EXPECT_EQ(Contains(tested.output, "65535 entries tested OK"), "");
  auto updated = RunTool("pkzip", {"-U", "-R", "-p", "GAMES.drs", "*.*"}, tree / "GAMES");
  EXPECT_EQ(updated.status, 0) << updated.errors;
  EXPECT_EQ(Contains(updated.output, "65,536 entries written (1 added or replaced, 65,535 kept)"), "");
}

TEST(ZipReading, OwnerAndGroupComeBackForRoot) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give files away";
  // Version 1, then a 4-byte user id 1234 and a 4-byte group id 5678.
  const std::string owner("\x75\x78\x0b\x00\x01\x04\xd2\x04\x00\x00\x04\x2e\x16\x00\x00", 15);
  TempTree tree;
  tree.WriteFile("a.zip", MakeZip({{"owned.txt", "mine", owner}, {"plain.txt", "anyone's"}}));
  tree.MakeDirectory("OUT");
  ASSERT_EQ(RunTool("pkunzip", {"-d", "../a.zip"}, tree / "OUT").status, 0);
  struct stat st;
  ASSERT_EQ(stat((tree / "OUT/owned.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 1234u);
  EXPECT_EQ(st.st_gid, 5678u);
  ASSERT_EQ(stat((tree / "OUT/plain.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
}

TEST(ZipSalvage, EveryEntryWhoseDataChecksOutIsExtracted) {
  SalvageFixture fixture;
  std::size_t half = fixture.bytes.size() / 2;
  int wholeBeforeHalf = static_cast<int>(half / fixture.LocalLength());
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    std::vector<int> lost;  // entries not extracted
    int status;
    const char* message;
  };
  std::vector<int> cut;
  for (int i = wholeBeforeHalf; i < SalvageFixture::kCount; ++i) cut.push_back(i);
  const std::vector<Case> cases = {
      {"cut in half", [&](std::string& b) { b.resize(half); }, cut, 3, "recovered from their local headers"},
      {"four bytes of a directory extra field", [&](std::string& b) { b.replace(fixture.CentralRecord(14) + 53, 4, "\xff\xff\xff\xff"); },
       {}, 0, ""},
      {"a directory record's extra length", [&](std::string& b) { b.replace(fixture.CentralRecord(14) + 30, 2, "\xff\x7f"); },
       {}, 3, "recovered from their local headers"},
      {"the data of the entry in the middle", [&](std::string& b) { b[14 * fixture.LocalLength() + 100] ^= 1; },
       {14}, 3, "f14.txt: CRC error"},
      {"the local header of the entry in the middle", [&](std::string& b) { b[14 * fixture.LocalLength()] = 'X'; },
       {14}, 3, "f14.txt: no local header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree tree;
    std::string damaged = fixture.bytes;
    c.damage(damaged);
    tree.WriteFile("a.zip", damaged);
    tree.MakeDirectory("OUT");
    auto result = RunTool("pkunzip", {"-d", "../a.zip"}, tree / "OUT");
    EXPECT_EQ(result.status, c.status) << result.errors;
    EXPECT_EQ(Contains(result.errors, c.message), "");
    for (int i = 0; i < SalvageFixture::kCount; ++i) {
      const FixtureEntry& entry = fixture.entries[i];
      bool lost = std::find(c.lost.begin(), c.lost.end(), i) != c.lost.end();
      EXPECT_EQ(testsupport::PathExists(tree / ("OUT/" + entry.name)), !lost) << entry.name;
      if (!lost) {
        EXPECT_EQ(ReadFile(tree / ("OUT/" + entry.name)), entry.data) << entry.name;
      }
    }
  }
}

TEST(ZipDuplicates, AllListedFirstExtractedRestReported) {
  TempTree tree;
  tree.WriteFile("d.zip", MakeZip({{"a.txt", "first"}, {"b.txt", "other"}, {"a.txt", "second"}, {"./a.txt", "third"}}));
  auto listed = RunTool("pkunzip", {"-v", "d.zip"}, tree.path());
  EXPECT_EQ(listed.status, 0) << listed.errors;
  EXPECT_EQ(Contains(listed.output, "4 files"), "");
  tree.MakeDirectory("OUT");
  auto result = RunTool("pkunzip", {"-d", "../d.zip"}, tree / "OUT");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(ReadFile(tree / "OUT/a.txt"), "first");
  EXPECT_EQ(ReadFile(tree / "OUT/b.txt"), "other");
  EXPECT_EQ(Contains(result.errors, "a.txt: another entry has the same name, skipped"), "");
  EXPECT_EQ(Contains(result.errors, "./a.txt: another entry has the same name, skipped"), "");
}

// Many tiny entries in many directories, tested and extracted under a data
// limit (48 MB, thread stacks included) that the whole entry list held at
// once, about 600 bytes an entry, would not fit in, nor sixteen threads'
// stacks beside the work: the extractor starts only the threads that fit.
TEST(ZipScale, ManyEntriesFitAMemoryLimit) {
  if (ZIP_TESTS_SANITIZED) GTEST_SKIP() << "the sanitizers reserve more address space than any limit allows";
  constexpr long kDataLimitKb = 48 << 10;
  constexpr int kEntries = 200000;
  std::vector<FixtureEntry> entries;
  entries.reserve(kEntries + kEntries / 1000);
  for (int i = 0; i < kEntries; ++i) {
    std::string directory = "directory-" + std::to_string(i / 1000) + "/";
    if (i % 1000 == 0) entries.push_back({directory, "", "", 040755});
    entries.push_back({directory + "file-with-a-long-name-" + std::to_string(i) + ".txt", std::to_string(i % 10)});
  }
  TempTree tree;
  tree.WriteFile("many.zip", MakeZip(entries));
  entries.clear();
  tree.MakeDirectory("OUT");
  testsupport::RunOptions limited;
  limited.shellPrefix = "ulimit -d " + std::to_string(kDataLimitKb) + ";";
  limited.setEnv["TROVEX_ZIP_THREADS"] = "16";
  auto tested = RunTool("pkunzip", {"-t", "../many.zip"}, tree / "OUT", limited);
  EXPECT_EQ(tested.status, 0) << tested.errors.substr(0, 2000);
  auto extracted = RunTool("pkunzip", {"-d", "../many.zip"}, tree / "OUT", limited);
  EXPECT_EQ(extracted.status, 0) << extracted.errors.substr(0, 2000);
  EXPECT_EQ(ReadFile(tree / "OUT/directory-199/file-with-a-long-name-199999.txt"), "9");
}

}  // namespace
