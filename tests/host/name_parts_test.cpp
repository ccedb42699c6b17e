// Splitting DOS and host paths at their last separator, and telling
// patterns from names.
#include "host/name_parts.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
  const char* path;
  const char* directory;
  const char* name;
};

TEST(NameParts, DosPathsSplitAfterTheirLastSeparatorOrDrive) {
  // The directory keeps its separator or drive colon, so directory and name joined give the path
  // back: "C:X" splits into "C:" and "X". Both slashes separate, and the last one wins.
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

// The array's length is deduced, so tables of different sizes can share these checks.
template <std::size_t count>
void ExpectHostSplits(const SplitCase (&cases)[count]) {
  for (const SplitCase& c : cases) {
    const host::SplitName split = host::SplitHostPath(c.path);
    EXPECT_EQ(split.directory, c.directory) << c.path;
    EXPECT_EQ(split.name, c.name) << c.path;
  }
}

TEST(NameParts, HostPathsSplitIntoADirectoryToOpenAndAName) {
  // Here the separator is dropped, as "a/b/c" gives "a/b" and "c". A root stays "/", and a path
  // without a directory gives ".", so the result can be opened.
  const SplitCase cases[] = {
      {"/a/b", "/a", "b"}, {"/b", "/", "b"},     {"b", ".", "b"},       {"a/b/c", "a/b", "c"},
      {"a/", "a", ""},     {"/", "/", ""},       {"", ".", ""},
  };
  ExpectHostSplits(cases);
  // A "\" is part of a POSIX host's name, a separator on Windows, where a
  // drive's root keeps its own.
  const bool backslashSeparates = host::HostSeparators().find('\\') != std::string_view::npos;
  // Where "\" doesn't separate, the whole text is the name and the directory is ".". On Windows
  // "C:\b" must keep "C:\", since a bare "C:" means the current directory of that drive.
  const SplitCase backslashCases[] = {
      {"a\\b", backslashSeparates ? "a" : ".", backslashSeparates ? "b" : "a\\b"},
      {"C:\\b", backslashSeparates ? "C:\\" : ".", backslashSeparates ? "b" : "C:\\b"},
  };
  ExpectHostSplits(backslashCases);
}

TEST(NameParts, WildcardsAreStarAndQuestionMark) {
  for (const char* pattern : {"*", "*.*", "A?C", "?", "X.*"}) EXPECT_TRUE(host::HasWildcard(pattern)) << pattern;
  // Brackets and percent signs are plain characters here, unlike in a shell pattern.
  for (const char* name : {"", "ABC.TXT", "[A]", "A%B", "."}) EXPECT_FALSE(host::HasWildcard(name)) << name;
}

}  // namespace
