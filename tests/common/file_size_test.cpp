// FileSizeOrZero finds ordinary files only (search attributes 0x21).
#include <stdlib.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "common/file_size.h"
#include "host/dos_path.h"
#include "tests/support/temp_tree.h"

namespace {

// Every case goes through the same DOS path lookup, so the lower-case name must find the same 5
// bytes. Zero stands for an empty file as well as for one that isn't found, and a caller can't
// tell them apart.
TEST(FileSizeOrZero, OrdinaryFilesOnly) {
  testsupport::TempTree tree;
  tree.WriteFile("PLAIN.TXT", "12345");
  tree.WriteFile("EMPTY.TXT", "");
  tree.WriteFile("READONLY.TXT", "123");
  // Losing write permission must not hide the file: its 3 bytes still count.
  chmod((tree / "READONLY.TXT").c_str(), 0444);
  // Four real bytes, so the expected 0 can only mean that the file was passed over.
  tree.WriteFile(".HIDDEN", "1234");
  tree.MakeDirectory("DIR");
  const std::string dir = host::ToDosPath(tree.path()) + "\\";
  const struct {
    const char* name;
    long long size;
  } cases[] = {{"PLAIN.TXT", 5}, {"plain.txt", 5}, {"EMPTY.TXT", 0}, {"READONLY.TXT", 3},
               {".HIDDEN", 0},   {"DIR", 0},       {"MISSING", 0},   {"NOPATH\\X", 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(common::FileSizeOrZero(dir + c.name), c.size) << c.name;
  }
}

// The archive's size against the free bytes: equal is enough; a failed
// free-space query (-1) never is.
TEST(EnoughSpaceToUpdate, ComparesSizeWithFreeBytes) {
  testsupport::TempTree tree;
  // 100 bytes puts the limit between the cases: 100 free is enough, 99 is not.
  tree.WriteFile("G.DRS", std::string(100, 'x'));
  const std::string archive = host::ToDosPath(tree / "G.DRS");
  const std::string missing = host::ToDosPath(tree / "NONE.DRS");
  const struct {
    const char* freeBytes;
    const std::string& archive;
    bool enough;
  } cases[] = {{"100", archive, true}, {"99", archive, false}, {"5000000000", archive, true},
               {"-1", archive, false}, {"0", missing, true},   {"-1", missing, false}};
  for (const auto& c : cases) {
    // The last case leaves -1 here, so the variable is removed after the loop.
    setenv("TROVEX_FREE_BYTES", c.freeBytes, 1);
    EXPECT_EQ(common::EnoughSpaceToUpdate(c.archive), c.enough) << c.freeBytes << " " << c.archive;
  }
  unsetenv("TROVEX_FREE_BYTES");
}

}  // namespace
