// The proof the check hands to the erase: what is written comes back, lines
// not recorded prove nothing, a directory seen twice as two directories is
// caught, and anything but a whole proof is refused.
#include "erase_format/erase_proof.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "host/scratch_file.h"
#include "host/unique_fd.h"

namespace {

using erase_format::ProofHeader;
using erase_format::ProofReader;
using erase_format::ProofWriter;
using erase_format::ProvenFile;
using erase_format::ProvenKind;

// The returned UniqueFd owns the descriptor, so a test keeps it in a local for as long as a writer
// or reader works on its get().
host::UniqueFd EmptyMemoryFile() { return host::MakeScratchFile("proof"); }

// Builds the same values at each call, which lets a test compare what the reader gives back
// against a fresh copy. Its subdirectory, {1, 99}, is also the parent under which SUB is noted
// below.
ProofHeader SampleHeader() {
  ProofHeader header;
  header.script = {{1, 2}, 300, {4, 5}, {6, 7}, 0xC0FFEE, 3};
  header.moment = {1700000000, 123456789};
  header.subdirectoryDosPath = "C:\\W\\GAMES";
  header.subdirectory = {1, 99};
  return header;
}

TEST(Proof, WhatIsWrittenComesBack) {
  const host::UniqueFd fd = EmptyMemoryFile();
  ProofWriter writer(fd.get(), 3);
  const ProvenFile file{ProvenKind::kFile, 0100640, {1, 42}, 12345, 2, {10, 11}, {12, 13}};
  const ProvenFile link{ProvenKind::kLink, 0120777, {1, 43}, 9, 1, {14, 15}, {16, 17}};
  ASSERT_TRUE(writer.Record(0, file));
  ASSERT_TRUE(writer.Record(2, link));
  ASSERT_TRUE(writer.NoteDirectory({1, 99}, "SUB", {1, 100}));
  ASSERT_TRUE(writer.NoteDirectory({1, 99}, "SUB", {1, 100}));  // seen again: the same one
  // The same parent and name with another identity, 101 after 100, is refused. The refusal does
  // not spoil the proof: Finish still succeeds and the first identity stays the checked one.
  EXPECT_FALSE(writer.NoteDirectory({1, 99}, "SUB", {1, 101}));
  ASSERT_TRUE(writer.Finish(SampleHeader()));

  ProofReader reader;
  ASSERT_TRUE(reader.Open(fd.get()));
  const ProofHeader& header = reader.header();
  EXPECT_TRUE(erase_format::SameScript(header.script, SampleHeader().script));
  EXPECT_EQ(header.script.crc, 0xC0FFEEu);
  EXPECT_EQ(header.moment.tv_nsec, 123456789);
  EXPECT_EQ(header.subdirectoryDosPath, "C:\\W\\GAMES");
  EXPECT_EQ(header.subdirectory, (host::FileIdentity{1, 99}));

  const std::optional<ProvenFile> first = reader.File(0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->kind, ProvenKind::kFile);
  EXPECT_EQ(first->mode, file.mode);
  EXPECT_EQ(first->identity, file.identity);
  EXPECT_EQ(first->size, file.size);
  EXPECT_EQ(first->links, file.links);
  EXPECT_EQ(first->changed.tv_nsec, file.changed.tv_nsec);
  EXPECT_EQ(reader.File(2)->kind, ProvenKind::kLink);
  // A line within the count but never recorded still gives a value, of kind kAbsent; a number past
  // the count gives no value at all.
  EXPECT_EQ(reader.File(1)->kind, ProvenKind::kAbsent);
  EXPECT_FALSE(reader.File(3));

  EXPECT_TRUE(reader.IsDirectoryChecked({1, 99}, "SUB", {1, 100}));
  EXPECT_FALSE(reader.IsDirectoryChecked({1, 99}, "SUB", {1, 101}));
  // Parent, name and identity must all match, and the name's case counts.
  EXPECT_FALSE(reader.IsDirectoryChecked({1, 99}, "sub", {1, 100}));
  EXPECT_FALSE(reader.IsDirectoryChecked({1, 98}, "SUB", {1, 100}));
}

TEST(Proof, AnythingButAWholeProofIsRefused) {
  const host::UniqueFd empty = EmptyMemoryFile();
  EXPECT_FALSE(ProofReader().Open(empty.get()));

  const host::UniqueFd unfinished = EmptyMemoryFile();
  // The temporary writer is gone at the end of this statement without Finish, so a recorded line
  // alone must not make a proof.
  ASSERT_TRUE(ProofWriter(unfinished.get(), 1).Record(0, ProvenFile{}));
  EXPECT_FALSE(ProofReader().Open(unfinished.get()));

  const host::UniqueFd cut = EmptyMemoryFile();
  ProofWriter writer(cut.get(), 1);
  ASSERT_TRUE(writer.Finish(SampleHeader()));
  const off_t whole = lseek(cut.get(), 0, SEEK_END);
  // One byte less than the finished length is enough to be refused.
  ASSERT_EQ(ftruncate(cut.get(), whole - 1), 0);
  EXPECT_FALSE(ProofReader().Open(cut.get()));
}

}  // namespace
