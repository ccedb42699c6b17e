// Descriptors on Windows: reads and writes at an offset leave the
// descriptor's own, a file cut back ends where it is told, and what a
// descriptor is open on and for.
#include "host/fd_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>

#include "host/file_open.h"
#include "tests/support/temp_tree.h"

namespace {

using testsupport::TempTree;

TEST(WindowsFdIo, OffsetReadsAndWritesLeaveTheDescriptorsOffset) {
  TempTree tree;
  tree.WriteFile("F.BIN", "0123456789");
  host::UniqueFd fd(_open((tree / "F.BIN").c_str(), _O_RDWR | _O_BINARY));
  ASSERT_TRUE(fd.valid());
  EXPECT_TRUE(host::IsOpenForWriting(fd.get()));
  EXPECT_TRUE(host::IsRegularFile(fd.get()));
  char two[2];
  ASSERT_EQ(host::ReadSome(fd.get(), two, 2), 2);
  EXPECT_TRUE(host::WriteAllAt(fd.get(), "AB", 2, 5));
  char read[4] = {};
  ASSERT_EQ(host::ReadAt(fd.get(), read, 4, 4), 4);
  EXPECT_EQ(std::string(read, 4), "4AB7");
  EXPECT_EQ(host::ReadAt(fd.get(), read, 4, 10), 0);
  // The descriptor's own offset is still past the first two bytes.
  ASSERT_TRUE(host::WriteAll(fd.get(), "xyz", 3));
  host::CutFileBack(fd.get(), 1);
  fd.reset();
  EXPECT_EQ(testsupport::ReadFile(tree / "F.BIN"), "01xy");
}

TEST(WindowsFdIo, WhatADescriptorIsOpenOnAndFor) {
  TempTree tree;
  tree.WriteFile("F.TXT", "f");
  host::UniqueFd reading = host::OpenForReadingNoFollow(tree / "F.TXT");
  ASSERT_TRUE(reading.valid());
  EXPECT_FALSE(host::IsOpenForWriting(reading.get()));
  host::UniqueFd copy = host::DuplicateDescriptor(reading.get());
  ASSERT_TRUE(copy.valid());
  EXPECT_TRUE(host::IsRegularFile(copy.get()));
  int ends[2];
  ASSERT_EQ(_pipe(ends, 64, _O_BINARY), 0);
  host::UniqueFd pipeRead(ends[0]), pipeWrite(ends[1]);
  EXPECT_FALSE(host::IsRegularFile(pipeRead.get()));
  EXPECT_TRUE(host::IsOpenForWriting(pipeWrite.get()));
  // A pipe is never cut back.
  host::CutFileBack(pipeWrite.get(), 1);
  EXPECT_FALSE(host::OpenForReadingNoFollow(tree / "MISSING").valid());
  EXPECT_FALSE(host::IsRegularFile(-1));
}

}  // namespace
