// Splitting DOS and host paths at their last separator, and telling
// patterns from names.
#include "host/name_parts.h"

#include <gtest/gtest.h>

namespace {

// Both splitting tests share these rows, but their rules differ. In the DOS rows the directory
// keeps its separator or colon, so directory plus name gives the path back.
struct SplitCase {
  const char* path;
  const char* directory;
  const char* name;
};

TEST(NameParts, DosPathsSplitAfterTheirLastSeparatorOrDrive) {
  // A drive colon ends the directory only where no separator follows it: "C:X" is cut after the
  // colon, "A:B\C" after the backslash.
  const SplitCase cases[] = {
      {"SUB\\*.TXT", "SUB\\", "*.TXT"}, {"C:\\A\\B", "C:\\A\\", "B"}, {"A/B\\C", "A/B\\", "C"},
      {"C:X", "C:", "X"},               {"C:", "C:", ""},             {"X", "", "X"},
      {"\\", "\\", ""},                 {"", "", ""},                 {"A:B\\C", "A:B\\", "C"},
  };
  for (const SplitCase& c : cases) {
    const host::SplitName split = host::SplitDirectory(c.path);
    EXPECT_EQ(split.directory, c.directory) << c.path;
    EXPECT_EQ(split.name, c.name) << c.path;
  }
}

TEST(NameParts, HostPathsSplitIntoADirectoryToOpenAndAName) {
  // The directory is never empty, so it can be opened: "b" gives ".". The separator is dropped, as
  // in "/a" from "/a/b", except for the root itself.
  const SplitCase cases[] = {
      {"/a/b", "/a", "b"}, {"/b", "/", "b"},     {"b", ".", "b"},       {"a/b/c", "a/b", "c"},
      {"a/", "a", ""},     {"/", "/", ""},       {"a\\b", ".", "a\\b"},  // "\" is part of a host name
      {"", ".", ""},
  };
  for (const SplitCase& c : cases) {
    const host::SplitName split = host::SplitHostPath(c.path);
    EXPECT_EQ(split.directory, c.directory) << c.path;
    EXPECT_EQ(split.name, c.name) << c.path;
  }
}

TEST(NameParts, WildcardsAreStarAndQuestionMark) {
  for (const char* pattern : {"*", "*.*", "A?C", "?", "X.*"}) EXPECT_TRUE(host::HasWildcard(pattern)) << pattern;
  for (const char* name : {"", "ABC.TXT", "[A]", "A%B", "."}) EXPECT_FALSE(host::HasWildcard(name)) << name;
}

}  // namespace
