// The directory search on Windows: the file system's own attributes under
// the DOS mask rules, names looked up as the file system compares them,
// patterns matched against the long names, links never shown as
// directories.
#include "host/dos_search.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <map>

#include "tests/host/windows/windows_fixture.h"
#include "tests/support/temp_tree.h"
#include "tests/support/windows/links.h"

namespace {

using testsupport::TempTree;

// Gathers the hits by name, so they come out in byte order and not in the order found; a search
// with no hit gives an empty map.
std::map<std::string, std::uint8_t> Found(const std::string& pattern, std::uint8_t mask) {
  std::map<std::string, std::uint8_t> found;
  host::DosSearch search;
  if (search.First(pattern, mask)) {
    // First already stands on a hit, so that one is read before Next moves on.
    do {
      found[search.Entry().name] = search.Entry().attributes;
    } while (search.Next());
  }
  return found;
}

TEST(WindowsDosSearch, AttributesAreTheFileSystemsUnderTheMaskRules) {
  TempTree tree;
  tree.WriteFile("PLAIN.TXT", "p");
  tree.WriteFile("HIDDEN.TXT", "h");
  tree.WriteFile("SYSTEM.TXT", "s");
  tree.WriteFile("READONLY.TXT", "r");
  tree.MakeDirectory("DIR");
  hostwindows::SetAttributes(tree / "HIDDEN.TXT", FILE_ATTRIBUTE_HIDDEN);
  hostwindows::SetAttributes(tree / "SYSTEM.TXT", FILE_ATTRIBUTE_SYSTEM);
  hostwindows::SetAttributes(tree / "READONLY.TXT", FILE_ATTRIBUTE_READONLY);
  const std::string all = tree / "*.*";

  // A name the search missed reads as 0 through [], which fails the checks for a set bit; that
  // PLAIN.TXT is listed at all shows in the mask 0 search below.
  std::map<std::string, std::uint8_t> every = Found(all, host::kAnyEntry);
  EXPECT_EQ(every["HIDDEN.TXT"] & host::kHidden, host::kHidden);
  EXPECT_EQ(every["SYSTEM.TXT"] & host::kSystem, host::kSystem);
  EXPECT_EQ(every["READONLY.TXT"] & host::kReadOnly, host::kReadOnly);
  EXPECT_EQ(every["PLAIN.TXT"] & (host::kHidden | host::kSystem | host::kReadOnly | host::kDirectory), 0);
  EXPECT_EQ(every["DIR"], host::kDirectory);
  EXPECT_TRUE(every.count(".") && every.count(".."));

  // Mask 0 still lists read-only files; hidden, system and directory entries have to be asked for.
  std::map<std::string, std::uint8_t> plain = Found(all, 0);
  EXPECT_TRUE(plain.count("PLAIN.TXT") && plain.count("READONLY.TXT"));
  EXPECT_FALSE(plain.count("HIDDEN.TXT") || plain.count("SYSTEM.TXT") || plain.count("DIR"));
  EXPECT_TRUE(Found(all, host::kDirectory).count("DIR"));
  // Windows refuses to delete a read-only file, so the attribute goes before the tree does.
  hostwindows::SetAttributes(tree / "READONLY.TXT", FILE_ATTRIBUTE_NORMAL);
}

TEST(WindowsDosSearch, PatternsAndNamesMatchWithoutRegardToCase) {
  TempTree tree;
  for (const char* name : {"ReadMe.Txt", "b.dat", "NOEXT", "two.parts.txt"}) tree.WriteFile(name, "x");
  auto names = [&](const std::string& pattern) {
    std::vector<std::string> found;
    for (const auto& [name, attributes] : Found(tree / pattern, 0)) found.push_back(name);
    return found;
  };
  // The star spans inner dots, so two.parts.txt matches; capitals sort first in the map, hence R
  // before t.
  EXPECT_EQ(names("*.TXT"), (std::vector<std::string>{"ReadMe.Txt", "two.parts.txt"}));
  // A pattern ending in a dot takes only names without an extension.
  EXPECT_EQ(names("*."), (std::vector<std::string>{"NOEXT"}));
  EXPECT_EQ(names("?.DAT"), (std::vector<std::string>{"b.dat"}));
  // A name without wildcards is the entry the file system finds, as it spells it.
  EXPECT_EQ(names("README.TXT"), (std::vector<std::string>{"ReadMe.Txt"}));
  EXPECT_EQ(names("MISSING"), (std::vector<std::string>{}));
  EXPECT_EQ(host::FileAttributes(tree / "readme.txt").value_or(0) & host::kDirectory, 0);
  EXPECT_TRUE(host::FileExists(tree / "README.TXT"));
  EXPECT_FALSE(host::FileExists(tree.path()));
}

TEST(WindowsDosSearch, ALinkToADirectoryIsListedAsAFile) {
  TempTree tree;
  tree.MakeDirectory("OUT");
  const testsupport::SymbolicLink link(tree / "OUT", tree / "LINK", true);
  // Windows may refuse to make symbolic links for an account without the privilege.
  if (!link.made()) GTEST_SKIP() << "no links here";
  std::map<std::string, std::uint8_t> found = Found(tree / "*.*", host::kAnyEntry);
  // Asserted first, as [] on a missing name would give 0 and satisfy the directory check below.
  ASSERT_TRUE(found.count("LINK"));
  EXPECT_EQ(found["LINK"] & host::kDirectory, 0);
  EXPECT_EQ(found["LINK"] & host::kArchive, host::kArchive);
  // The link's own target keeps the directory bit, so only the link is shown differently.
  EXPECT_EQ(found["OUT"] & host::kDirectory, host::kDirectory);
}

}  // namespace
