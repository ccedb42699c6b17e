// Directory search in the DOS view: attributes, mask rules, what stays
// invisible, and that open searches hold no file descriptors.
#include "host/dos_search.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <set>
#include <vector>

#include "host/dos_path.h"
#include "tests/support/temp_tree.h"

namespace {

using testsupport::TempTree;

// Every entry a search returns, by name.
std::map<std::string, host::DosEntry> SearchAll(const std::string& pattern, std::uint8_t mask,
                                                host::SearchDetail detail = host::SearchDetail::kFull) {
  std::map<std::string, host::DosEntry> found;
  host::DosSearch search;
  // First already stands on an entry, so that one is read before Next is called. If First fails
  // the map stays empty, and a name returned twice would show only once.
  if (search.First(pattern, mask, detail)) {
    do found[search.Entry().name] = search.Entry();
    while (search.Next());
  }
  return found;
}

// Drops the attributes and sizes for tests that care only about which entries were found.
std::set<std::string> Names(const std::map<std::string, host::DosEntry>& entries) {
  std::set<std::string> names;
  for (const auto& [name, entry] : entries) names.insert(name);
  return names;
}

// file, read-only file, hidden file, directory, hidden directory, a link to
// a directory.
class SearchTree : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.WriteFile("file", "12345");
    tree_.WriteFile("ro", "");
    // The mode is changed after the file has been written.
    ASSERT_EQ(chmod((tree_ / "ro").c_str(), 0444), 0);
    tree_.WriteFile(".hid", "1");
    tree_.MakeDirectory("dir");
    tree_.MakeDirectory(".hdir");
    // The target is the directory's absolute path, whose length is the size a link reports for
    // itself.
    ASSERT_EQ(symlink((tree_ / "dir").c_str(), (tree_ / "ln").c_str()), 0);
    // Ends in a backslash, so tests can append a name or pattern directly.
    dos_ = host::ToDosPath(tree_.path()) + "\\";
  }

  TempTree tree_;
  std::string dos_;
};

TEST_F(SearchTree, MapsHostKindsAndPermissionsOntoAttributes) {
  using namespace host;
  std::map<std::string, std::uint8_t> expected = {
      {".", kDirectory},           {"..", kDirectory},          {"file", kArchive},
      {"ro", kReadOnly | kArchive}, {".hid", kHidden | kArchive}, {"dir", kDirectory},
      {".hdir", kDirectory | kHidden}, {"ln", kArchive},  // a link is never a directory
  };
  auto full = SearchAll(dos_ + "*.*", kAnyEntry);
  // Equal counts, together with each expected name being found below, make the two sets the same.
  ASSERT_EQ(Names(full).size(), expected.size());
  for (const auto& [name, attributes] : expected) {
    ASSERT_TRUE(full.count(name)) << name;
    EXPECT_EQ(full[name].attributes, attributes) << name;
    // Asking for a single name must agree with the search, for "." and ".." too.
    EXPECT_EQ(FileAttributes(dos_ + name), attributes) << name;
  }
  EXPECT_EQ(full["file"].size, 5);
  EXPECT_EQ(full["ln"].size, static_cast<long long>((tree_ / "dir").size()));  // the link's own size
  EXPECT_EQ(full["dir"].size, 0);
  struct stat info;
  ASSERT_EQ(stat((tree_ / "file").c_str(), &info), 0);
  EXPECT_EQ(full["file"].mtime, info.st_mtime);

  // The cheap search tells the same kinds, only without read-only and sizes.
  auto kinds = SearchAll(dos_ + "*.*", kAnyEntry, SearchDetail::kKindOnly);
  ASSERT_EQ(Names(kinds), Names(full));
  for (const auto& [name, attributes] : expected) {
    // In the cheap search "ro" therefore shows as a plain archive file.
    EXPECT_EQ(kinds[name].attributes, attributes & ~kReadOnly) << name;
  }
}

TEST_F(SearchTree, MaskAdmitsSpecialEntriesOnlyByTheirBits) {
  using namespace host;
  // These come back whatever the mask, even 0. The read-only file is among them and needs no bit
  // of its own.
  const std::set<std::string> ordinary = {"file", "ro", "ln"};
  // A hidden directory needs both bits: ".hdir" is absent with kHidden alone and with kDirectory
  // alone, and appears only when they are combined.
  struct Case {
    std::uint8_t mask;
    std::set<std::string> extra;
  } cases[] = {
      {0, {}},
      {kReadOnly | kArchive, {}},  // select nothing beyond ordinary entries
      {kHidden, {".hid"}},
      {kSystem | kVolumeLabel, {}},
      {kDirectory, {".", "..", "dir"}},
      {kDirectory | kHidden, {".", "..", "dir", ".hdir", ".hid"}},
      {kAnyEntry, {".", "..", "dir", ".hdir", ".hid"}},
  };
  for (const Case& c : cases) {
    std::set<std::string> expected = ordinary;
    expected.insert(c.extra.begin(), c.extra.end());
    // The cast makes the mask print as a number; a std::uint8_t would print as a character.
    EXPECT_EQ(Names(SearchAll(dos_ + "*.*", c.mask)), expected) << "mask " << int(c.mask);
  }
}

TEST_F(SearchTree, PatternsAndDirectoryPartsAreCaseInsensitive) {
  tree_.WriteFile("Docs/Read.Me", "");
  tree_.WriteFile("Docs/notes.txt", "");
  tree_.WriteFile("Docs/NOEXT", "");
  // Both the directory and the pattern are typed in another case than on the host. Five question
  // marks fit only the five letters of NOEXT.
  struct Case {
    std::string pattern;
    std::set<std::string> names;
  } cases[] = {
      {"DOCS\\*.TXT", {"notes.txt"}},
      {"docs/read.me", {"Read.Me"}},
      {"DOCS\\*.", {"NOEXT"}},
      {"DOCS\\READ.*", {"Read.Me"}},
      {"DOCS\\?????", {"NOEXT"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Names(SearchAll(dos_ + c.pattern, 0)), c.names) << c.pattern;
}

TEST_F(SearchTree, ReportsWhyNothingWasFound) {
  // One object serves every search here, so each First must replace the error left by the one
  // before.
  host::DosSearch search;
  EXPECT_FALSE(search.First(dos_ + "*.XYZ", host::kAnyEntry));
  EXPECT_EQ(search.Error(), ENOENT);
  EXPECT_FALSE(search.First(dos_ + "MISSING\\*.*", host::kAnyEntry));
  EXPECT_EQ(search.Error(), ENOENT);
  // A file in the place of a directory gives a different error from a missing directory.
  EXPECT_FALSE(search.First(dos_ + "file\\*.*", host::kAnyEntry));
  EXPECT_EQ(search.Error(), ENOTDIR);
  EXPECT_FALSE(search.First("D:\\*.*", host::kAnyEntry));
  EXPECT_EQ(search.Error(), ENODEV);
  EXPECT_FALSE(search.First(dos_ + "dir", 0));  // a directory needs its bit
  EXPECT_EQ(search.Error(), ENOENT);
  ASSERT_TRUE(search.First(dos_ + "file", 0));
  // Success clears the error. Running out of entries then sets ENOENT, the same value as finding
  // nothing at all.
  EXPECT_EQ(search.Error(), 0);
  EXPECT_FALSE(search.Next());
  EXPECT_EQ(search.Error(), ENOENT);
}

TEST(DosSearch, NamesTheDosViewCannotAddressAreInvisible) {
  TempTree tree;
  tree.WriteFile("plain", "");
  tree.WriteFile("back\\slash", "");
  tree.WriteFile("\x81\xe9.txt", "");         // not UTF-8
  tree.WriteFile("\xed\xa0\x80.txt", "");     // an encoded surrogate
  tree.WriteFile("caf\xc3\xa9.txt", "");       // UTF-8: visible
  tree.WriteFile("C:notes", "");               // reads as a drive
  // The directory "a:" can only show up in the search with kAnyEntry below, as mask 0 leaves
  // directories out anyway.
  tree.WriteFile("a:/f", "");                  // a directory too
  ASSERT_EQ(mkfifo((tree / "fifo").c_str(), 0644), 0);
  std::string dos = host::ToDosPath(tree.path()) + "\\";
  const std::set<std::string> visible = {"plain", "caf\xc3\xa9.txt"};
  EXPECT_EQ(Names(SearchAll(dos + "*.*", 0)), visible);
  EXPECT_EQ(Names(SearchAll(dos + "*.*", host::kAnyEntry)), (std::set<std::string>{".", "..", "plain", "caf\xc3\xa9.txt"}));
  // Both levels of detail must hide the same names.
  EXPECT_EQ(Names(SearchAll(dos + "*.*", 0, host::SearchDetail::kKindOnly)), visible);
  EXPECT_FALSE(host::FileAttributes(dos + "fifo"));
  EXPECT_FALSE(host::FileExists(dos + "fifo"));
}

TEST(DosSearch, WildcardFreePatternFindsTheOneFileALookupNames) {
  TempTree tree;
  tree.WriteFile("games.drs", "1");
  tree.WriteFile("GAMES.DRS", "22");
  tree.WriteFile("Games.Drs", "333");
  std::string dos = host::ToDosPath(tree.path()) + "\\";
  struct Case {
    const char* typed;
    const char* found;
  } cases[] = {{"games.drs", "games.drs"}, {"Games.Drs", "Games.Drs"}, {"gAMES.dRS", "GAMES.DRS"}};
  for (const Case& c : cases) {
    // Matching without regard to case would fit all three files; a pattern without wildcards must
    // return just one. For "gAMES.dRS" no spelling is exact, so GAMES.DRS wins as the first in
    // byte order.
    EXPECT_EQ(Names(SearchAll(dos + c.typed, 0)), std::set<std::string>{c.found}) << c.typed;
  }
}

TEST(DosSearch, DotEntriesOutsideTheRootOnly) {
  TempTree tree;
  std::string dos = host::ToDosPath(tree.path()) + "\\";
  EXPECT_EQ(Names(SearchAll(dos + "*.*", host::kDirectory)), (std::set<std::string>{".", ".."}));
  // The host's own root is searched, so the test can rely only on names found there everywhere,
  // such as tmp.
  std::set<std::string> atRoot = Names(SearchAll("C:\\*.*", host::kAnyEntry, host::SearchDetail::kKindOnly));
  EXPECT_FALSE(atRoot.count("."));
  EXPECT_FALSE(atRoot.count(".."));
  EXPECT_TRUE(atRoot.count("tmp"));
}

// The count includes the dot entries and the descriptor opendir itself holds. Both are there at
// each call, so only the difference between two counts means anything.
int OpenDescriptors() {
  int count = 0;
  DIR* dir = opendir("/proc/self/fd");
  while (readdir(dir) != nullptr) ++count;
  closedir(dir);
  return count;
}

TEST(DosSearch, OpenSearchesAreIndependentAndHoldNoDescriptors) {
  TempTree tree;
  tree.WriteFile("A/1", "");
  tree.WriteFile("A/2", "");
  tree.WriteFile("B/3", "");
  std::string dos = host::ToDosPath(tree.path()) + "\\";
  int before = OpenDescriptors();
  std::vector<std::unique_ptr<host::DosSearch>> searches;
  for (int i = 0; i < 200; ++i) {
    searches.push_back(std::make_unique<host::DosSearch>());
    // Odd numbers search A, which has two files, and even ones B, which has one.
    ASSERT_TRUE(searches.back()->First(dos + (i % 2 ? "A\\*.*" : "B\\*.*"), 0));
  }
  // All 200 searches are still open and partly read at this point.
  EXPECT_EQ(OpenDescriptors(), before);

  // Interleaved, each goes on where it stood; Restart begins again.
  host::DosSearch& a = *searches[1];
  host::DosSearch& b = *searches[0];
  // Either file of A may come first, so the names are gathered in a set.
  std::set<std::string> seen = {a.Entry().name};
  EXPECT_EQ(b.Entry().name, "3");
  // Running b to its end must not move a.
  EXPECT_FALSE(b.Next());
  ASSERT_TRUE(a.Next());
  seen.insert(a.Entry().name);
  EXPECT_FALSE(a.Next());
  EXPECT_EQ(seen, (std::set<std::string>{"1", "2"}));
  // Restart works on a search that has run out, and stands on an entry again as First does.
  ASSERT_TRUE(a.Restart());
  EXPECT_TRUE(seen.count(a.Entry().name));
  EXPECT_TRUE(a.Next());
}

TEST_F(SearchTree, FileExistsForEveryEntryButDirectories) {
  // The link counts as existing although it leads to a directory, because a link is never taken
  // for one. The name typed as "FILE" is found by its other case.
  struct Case {
    const char* name;
    bool exists;
  } cases[] = {{"FILE", true}, {"ro", true}, {".hid", true}, {"ln", true},
               {"dir", false}, {".hdir", false}, {"missing", false}, {"dir\\missing", false}};
  for (const Case& c : cases) EXPECT_EQ(host::FileExists(dos_ + c.name), c.exists) << c.name;
  // A drive other than C gives a plain false.
  EXPECT_FALSE(host::FileExists("D:\\file"));
}

}  // namespace
