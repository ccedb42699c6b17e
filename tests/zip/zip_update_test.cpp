// pkzip -U: new files, files newer than their copy and files whose permission
// bits are not their copy's are added, everything
// else is kept (copied without recompression), files gone from the tree stay
// archived, and an update that could only be made by dropping an entry of
// the old archive is refused.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <functional>

#include "tests/support/temp_tree.h"
#include "tests/zip/zip_fixture.h"
#include "tests/zip/zip_test_tree.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempTree;
using ziptest::RunTool;
using ziptest::kUpdate;
using ziptest::kPack;

constexpr int kNamesClash = 7;

std::vector<std::string> AddedNames(const std::string& output) {
  std::vector<std::string> names;
  std::size_t at = 0;
  while ((at = output.find("adding: ", at)) != std::string::npos) {
    at += 8;
    std::size_t end = output.find_first_of(" \n", at);
    names.push_back(output.substr(at, end - at));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The archive's content restored into a fresh OUT beside GAMES.
void Unpack(const TempTree& tree) {
  fs::remove_all(tree / "OUT");
  tree.MakeDirectory("OUT");
  auto unpacked = RunTool("pkunzip", {"-d", "../GAMES/GAMES.drs", "*.*"}, tree / "OUT");
  ASSERT_EQ(unpacked.status, 0) << unpacked.errors;
}

TEST(ZipUpdate, AddsOnlyNewAndNewerFilesAndKeepsTheRest) {
  TempTree tree;
  for (std::string name :
       {"keep.txt", "newer.txt", "older.txt", "sametime.txt", "gone.txt", "sub/keep2.txt", "private.txt"}) {
    tree.WriteFile("GAMES/" + name, "first " + name + std::string(3000, 'k'));
    ziptest::SetMtime(tree / ("GAMES/" + name), 1500000000);
  }
  ASSERT_EQ(RunTool("pkzip", kPack, tree / "GAMES").status, 0);

  tree.WriteFile("GAMES/newer.txt", "second, newer");
  ziptest::SetMtime(tree / "GAMES/newer.txt", 1500000001);
  tree.WriteFile("GAMES/older.txt", "second, but dated earlier");  // an older version put back
  ziptest::SetMtime(tree / "GAMES/older.txt", 1400000000);
  tree.WriteFile("GAMES/sametime.txt", "second, same time");
  ziptest::SetMtime(tree / "GAMES/sametime.txt", 1500000000);
  tree.WriteFile("GAMES/sub/new.txt", "brand new");
  fs::remove(tree / "GAMES/gone.txt");
  fs::permissions(tree / "GAMES/private.txt", fs::perms::owner_read | fs::perms::owner_write);  // its time unchanged

  auto updated = RunTool("pkzip", kUpdate, tree / "GAMES");
  ASSERT_EQ(updated.status, 0) << updated.errors;
  EXPECT_EQ(AddedNames(updated.output), (std::vector<std::string>{"newer.txt", "private.txt", "sub/new.txt"}))
      << updated.output;

  Unpack(tree);
  EXPECT_EQ(fs::status(tree / "OUT/private.txt").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(ReadFile(tree / "OUT/newer.txt"), "second, newer");
  EXPECT_EQ(ReadFile(tree / "OUT/sub/new.txt"), "brand new");
  for (std::string kept : {"older.txt", "sametime.txt", "gone.txt", "keep.txt"}) {
    EXPECT_EQ(ReadFile(tree / ("OUT/" + kept)), "first " + kept + std::string(3000, 'k')) << kept;
  }

  // Nothing newer since: nothing added, the archive stays readable.
  auto again = RunTool("pkzip", kUpdate, tree / "GAMES");
  ASSERT_EQ(again.status, 0) << again.errors;
  EXPECT_EQ(AddedNames(again.output), std::vector<std::string>{}) << again.output;
  EXPECT_EQ(RunTool("/usr/bin/unzip", {"-tq", tree / "GAMES/GAMES.drs"}, tree.path()).status, 0);
}

// A copy with a DOS time only (another tool's archive) is stored in 2-second
// steps: a file replaces it only when later by more than that.
TEST(ZipUpdate, DosTimeCopiesAreReplacedOnlyPastTheirPrecision) {
  std::tm noon{};
  noon.tm_year = 120;
  noon.tm_mday = 1;
  noon.tm_hour = 12;
  noon.tm_isdst = -1;
  const std::int64_t copyTime = std::mktime(&noon);  // an even second: exact in DOS time
  struct Case {
    const char* name;
    int later;  // seconds the file on disk is later than its copy
    bool replaced;
  };
  const Case cases[] = {{"earlier.txt", -5, false}, {"same.txt", 0, false}, {"one.txt", 1, false},
                        {"two.txt", 2, false},      {"three.txt", 3, true}};
  TempTree tree;
  std::vector<ziptest::ForeignEntry> entries;
  for (const Case& c : cases) entries.push_back({c.name, "archived", copyTime, S_IFREG | 0644});
  tree.MakeDirectory("GAMES");
  ASSERT_TRUE(ziptest::MakeForeignArchive(tree / "GAMES/GAMES.drs", entries));
  for (const Case& c : cases) {
    tree.WriteFile(std::string("GAMES/") + c.name, "on disk");
    ziptest::SetMtime(tree / (std::string("GAMES/") + c.name), copyTime + c.later);
  }
  auto updated = RunTool("pkzip", kUpdate, tree / "GAMES");
  ASSERT_EQ(updated.status, 0) << updated.errors;
  Unpack(tree);
  for (const Case& c : cases) {
    EXPECT_EQ(ReadFile(tree / (std::string("OUT/") + c.name)), c.replaced ? "on disk" : "archived") << c.name;
  }
}

// Old entries are matched with the tree by the name the extractor writes:
// "./a.txt" is the file a.txt, replaced by it when it is newer and kept
// otherwise, never both.
TEST(ZipUpdate, EntriesMatchByTheNameTheyComeBackUnder) {
  struct Case {
    const char* label;
    int later;
    std::vector<std::string> entries;
    const char* restored;
  };
  const Case cases[] = {
      {"newer on disk", 10, {"a.txt"}, "on disk"},
      {"older on disk", -10, {"./a.txt"}, "archived"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempTree tree;
    tree.MakeDirectory("GAMES");
    ASSERT_TRUE(ziptest::MakeForeignArchive(tree / "GAMES/GAMES.drs", {{"./a.txt", "archived", 1500000000, 0}}));
    tree.WriteFile("GAMES/a.txt", "on disk");
    ziptest::SetMtime(tree / "GAMES/a.txt", 1500000000 + c.later);
    auto updated = RunTool("pkzip", kUpdate, tree / "GAMES");
    ASSERT_EQ(updated.status, 0) << updated.errors;
    EXPECT_EQ(ziptest::EntryNames(tree / "GAMES/GAMES.drs"), c.entries);
    Unpack(tree);
    EXPECT_EQ(ReadFile(tree / "OUT/a.txt"), c.restored);
  }
}

// A file matches an old entry whose name differs only in case, as the DOS
// view looks names up, when no entry has its exact name; it takes the
// archive's spelling, so the archive holds one entry, and a restore writes
// one file. An exact name wins, and an entry goes to one file at most.
TEST(ZipUpdate, NamesInAnotherCaseMatchAsTheDosViewTakesThem) {
  struct Case {
    const char* label;
    std::vector<std::string> onDisk;  // each newer than the archived copy; the first replaces it
    std::vector<std::string> entries;
  };
  const Case cases[] = {
      {"another case", {"sub/readme.txt"}, {"SUB/", "SUB/README.TXT"}},
      {"the exact name and another case",
       {"SUB/README.TXT", "sub/readme.txt"},
       {"SUB/", "SUB/README.TXT", "sub/", "sub/readme.txt"}},
      {"two names in other cases", {"sub/Readme.txt", "sub/readme.txt"}, {"SUB/", "SUB/README.TXT", "sub/readme.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempTree tree;
    tree.MakeDirectory("GAMES");
    ASSERT_TRUE(ziptest::MakeForeignArchive(tree / "GAMES/GAMES.drs", {{"SUB/", "", 1500000000, S_IFDIR | 0755},
                                                                       {"SUB/README.TXT", "archived", 1500000000, 0}}));
    for (const std::string& name : c.onDisk) {
      tree.WriteFile("GAMES/" + name, "on disk " + name);
      ziptest::SetMtime(tree / ("GAMES/" + name), 1500000100);
    }
    auto updated = RunTool("pkzip", kUpdate, tree / "GAMES");
    ASSERT_EQ(updated.status, 0) << updated.errors;
    EXPECT_EQ(ziptest::EntryNames(tree / "GAMES/GAMES.drs"), c.entries);
    Unpack(tree);
    EXPECT_EQ(ReadFile(tree / "OUT/SUB/README.TXT"), "on disk " + c.onDisk.front());
  }
}

// -A on an existing archive replaces the entries of the files named and
// keeps the others.
TEST(ZipUpdate, AddReplacesNamedEntries) {
  TempTree tree;
  tree.WriteFile("T/a.txt", "old a");
  tree.WriteFile("T/b.txt", "old b");
  ASSERT_EQ(RunTool("pkzip", {"-a", "T.drs", "*.*"}, tree / "T").status, 0);
  tree.WriteFile("T/a.txt", "new a");
  fs::remove(tree / "T/b.txt");
  ASSERT_EQ(RunTool("pkzip", {"-a", "T.drs", "A.TXT"}, tree / "T").status, 0);
  tree.MakeDirectory("OUT");
  ASSERT_EQ(RunTool("pkunzip", {"../T/T.drs"}, tree / "OUT").status, 0);
  EXPECT_EQ(ReadFile(tree / "OUT/a.txt"), "new a");
  EXPECT_EQ(ReadFile(tree / "OUT/b.txt"), "old b");
}

// Where the old archive and the tree can't be joined without dropping an
// entry, whose file may exist nowhere else, the update is refused: the clash
// named, the archive byte for byte as it was, no temporary file left.
TEST(ZipUpdate, RefusedWhenAnEntryWouldBeLost) {
  using Step = std::function<void(const TempTree&)>;
  const Step directory = [](const TempTree& tree) { tree.WriteFile("GAMES/DATA/L1.MAP", "level one"); };
  const Step link = [](const TempTree& tree) { fs::create_symlink("OTHER", tree / "GAMES/DATA"); };
  const Step file = [](const TempTree& tree) { tree.WriteFile("GAMES/DATA", "now a plain file"); };
  const Step packed = [](const TempTree& tree) { ASSERT_EQ(RunTool("pkzip", kPack, tree / "GAMES").status, 0); };
  auto foreign = [](std::vector<ziptest::ForeignEntry> entries) -> Step {
    return [entries](const TempTree& tree) {
      ASSERT_TRUE(ziptest::MakeForeignArchive(tree / "GAMES/GAMES.drs", entries));
    };
  };
  struct Case {
    const char* label;
    Step before;   // the tree when it was packed
    Step archive;  // makes GAMES.drs
    Step after;    // the tree now, DATA removed before
    const char* message;
  };
  const Case cases[] = {
      {"file became a directory", file, packed, directory, "DATA: a file in the archive, a directory on disk"},
      {"directory became a file", directory, packed, file, "DATA: a directory in the archive, a file on disk"},
      {"directory became a link", directory, packed, link, "DATA: a directory in the archive, a link on disk"},
      {"file became a link", file, packed, link, "DATA: a file in the archive, a link on disk"},
      {"kept link beside a directory", nullptr, foreign({{"./DATA", "OTHER", 1500000000, S_IFLNK | 0777}}),
       directory, "DATA: a link in the archive, a directory on disk"},
      {"two entries under one name", nullptr,
       foreign({{"a.txt", "one", 1500000000, 0}, {"./a.txt", "two", 1500000000, 0}}), nullptr,
       "a.txt and ./a.txt: both come back as a.txt"},
      {"a name the extractor refuses", nullptr, foreign({{"../up.txt", "up", 1500000000, 0}}), nullptr,
       "../up.txt: the extractor refuses this name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempTree tree;
    tree.WriteFile("GAMES/OTHER/O.TXT", "other");
    if (c.before) c.before(tree);
    c.archive(tree);
    fs::remove_all(tree / "GAMES/DATA");
    if (c.after) c.after(tree);
    const std::string archived = ReadFile(tree / "GAMES/GAMES.drs");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(tree / "GAMES")) names.push_back(entry.path().filename());

    auto updated = RunTool("pkzip", kUpdate, tree / "GAMES");
    EXPECT_EQ(updated.status, kNamesClash) << updated.output << updated.errors;
    EXPECT_NE(updated.errors.find(c.message), std::string::npos) << updated.errors;
    EXPECT_NE(updated.errors.find("the archive was left unchanged"), std::string::npos) << updated.errors;
    EXPECT_TRUE(ReadFile(tree / "GAMES/GAMES.drs") == archived) << "the archive changed";
    std::vector<std::string> after;
    for (const auto& entry : fs::directory_iterator(tree / "GAMES")) after.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, names) << "a file was left beside the archive";
  }
}

// Little-endian 16 bits, for patching the end record of a made archive.
std::string Le16(unsigned value) { return {static_cast<char>(value & 0xff), static_cast<char>(value >> 8 & 0xff)}; }

// An archive another tool made, with bytes the reader can't take for
// entries, or a layout that fooled readers into reading too little: the
// update keeps every old entry or refuses, leaving the archive as it was.
TEST(ZipUpdate, BytesOutsideTheEntriesAreNeverDropped) {
  constexpr int kBadArchive = 3;
  constexpr int kWouldDrop = 8;
  const std::string made = ziptest::MakeZip({{"old.txt", "its only copy"}});
  const std::string emptyEnd = std::string("PK\x05\x06", 4) + std::string(18, '\0');
  std::string commented = made;  // the comment holds an empty end record, reaching the end of the file
  commented.replace(commented.size() - 2, 2, Le16(static_cast<unsigned>(emptyEnd.size())));
  commented += emptyEnd;
  std::string split = made;  // the last part of a split set: part 2
  split.replace(split.size() - 18, 4, Le16(1) + Le16(1));
  struct Case {
    const char* what;
    std::string archive;
    int status;  // 0: updated, keeping old.txt
    const char* message;
  };
  const Case cases[] = {
      {"an empty end record in the comment", commented, 0, ""},
      {"a self-extractor stub before", std::string(4096, '\x90') + made, kWouldDrop, "4,096 bytes outside its entries"},
      {"bytes after the end", made + "trailing", kWouldDrop, "8 bytes outside its entries"},
      {"one part of a split archive", split, kBadArchive, "one part of a split archive (part 2 of 2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree tree;
    tree.WriteFile("GAMES/new.txt", "new");
    tree.WriteFile("GAMES/GAMES.drs", c.archive);
    auto updated = RunTool("pkzip", kUpdate, tree / "GAMES");
    EXPECT_EQ(updated.status, c.status) << updated.output << updated.errors;
    if (c.status != 0) {
      EXPECT_NE(updated.errors.find(c.message), std::string::npos) << updated.errors;
      EXPECT_TRUE(ReadFile(tree / "GAMES/GAMES.drs") == c.archive) << "the archive changed";
      continue;
    }
    Unpack(tree);
    EXPECT_EQ(ReadFile(tree / "OUT/old.txt"), "its only copy");
    EXPECT_EQ(ReadFile(tree / "OUT/new.txt"), "new");
  }
}

}  // namespace
