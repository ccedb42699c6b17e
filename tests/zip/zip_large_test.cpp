// Large files: what does not shrink is kept as it is, and a large deflated
// entry is made of pieces that inflate on their own, found through a table
// in the central directory. The table is only a hint: whatever it says,
// pkunzip brings back the file the data holds, or fails.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <random>
#include <string>
#include <utility>

#include "tests/support/piece_table.h"
#include "tests/support/temp_tree.h"
#include "tests/zip/zip_test_tree.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempTree;
using ziptest::RunTool;

std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937_64 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

// Text that deflate shrinks, but not to nothing: every piece refers back
// within itself.
std::string Text(std::size_t size) {
  std::string text;
  for (std::uint64_t i = 0; text.size() < size; ++i) text += "row " + std::to_string(i * 7919 % 100003) + " of the text\n";
  text.resize(size);
  return text;
}

// Each chunk of 1 MiB is judged on its own: one that does not shrink is
// kept as it is, the others are deflated, whatever the chunks around them.
TEST(ZipLarge, ChunksThatDoNotShrinkAreKeptAsTheyAre) {
  constexpr std::size_t kMiB = 1u << 20;
  const struct {
    const char* what;
    std::string content;
    std::size_t least, most;  // archive bytes
  } cases[] = {
      {"random data", RandomBytes(9 * kMiB, 1), 9 * kMiB, 9 * kMiB + 4096},
      {"text", Text(9 * kMiB), kMiB, 3 * kMiB},
      {"text, then random data", Text(kMiB) + RandomBytes(8 * kMiB, 2), 8 * kMiB, 8 * kMiB + kMiB / 2},
      // A disk image: a random header, then nothing.
      {"random data, then zeros", RandomBytes(kMiB, 3) + std::string(8 * kMiB, '\0'), kMiB, kMiB + kMiB / 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree tree;
    tree.WriteFile("T/big.bin", c.content);
    auto packed = RunTool("pkzip", {"-a", "../t.zip", "*.*"}, tree / "T");
    ASSERT_EQ(packed.status, 0) << packed.errors;
    struct stat archive;
    ASSERT_EQ(stat((tree / "t.zip").c_str(), &archive), 0);
    EXPECT_GE(static_cast<std::size_t>(archive.st_size), c.least);
    EXPECT_LE(static_cast<std::size_t>(archive.st_size), c.most);
    tree.MakeDirectory("OUT");
    ASSERT_EQ(RunTool("pkunzip", {"-d", "../t.zip"}, tree / "OUT").status, 0);
    EXPECT_TRUE(ReadFile(tree / "OUT/big.bin") == c.content);
  }
}

// An archive of one 10 MiB text file (three pieces) and what pkunzip makes
// of it once the table has been changed.
struct LyingTable {
  TempTree tree;
  std::string content = Text(10u << 20);
  std::string archive;
  testsupport::FoundPieceTable table{};

  LyingTable() {
    tree.WriteFile("T/big.txt", content);
    EXPECT_EQ(RunTool("pkzip", {"-a", "../t.zip", "*.*"}, tree / "T").status, 0);
    archive = ReadFile(tree / "t.zip");
    auto found = testsupport::FindPieceTable(archive);
    EXPECT_TRUE(found && found->starts.size() == 3);
    if (found) table = *found;
  }

  void Write(const std::function<void(std::vector<testsupport::PieceStartAt>&)>& change) {
    testsupport::FoundPieceTable changed = table;
    change(changed.starts);
    std::string bytes = archive;
    testsupport::WritePieceTable(bytes, changed);
    tree.WriteFile("t.zip", bytes);
  }
};

TEST(ZipLarge, ALyingPieceTableNeverChangesWhatComesBack) {
  using Starts = std::vector<testsupport::PieceStartAt>;
  const std::pair<const char*, std::function<void(Starts&)>> cases[] = {
      {"the table as written", [](Starts&) {}},
      {"a decoded start a byte late", [](Starts& s) { s[1].decoded += 1; }},
      {"a decoded start a block early", [](Starts& s) { s[2].decoded -= 64 << 10; }},
      {"a compressed start a byte early", [](Starts& s) { s[1].compressed -= 1; }},
      {"a compressed start a byte late", [](Starts& s) { s[2].compressed += 1; }},
      {"starts out of order", [](Starts& s) { std::swap(s[1], s[2]); }},
      {"a start past the data", [](Starts& s) { s[2].compressed = 1ull << 40; }},
      {"the first piece not at the start", [](Starts& s) { s[0].decoded = 1; }},
      {"two pieces joined, lengths swapped", [](Starts& s) { s[1] = {s[2].compressed, s[1].decoded}; }},
  };
  for (const auto& [what, change] : cases) {
    SCOPED_TRACE(what);
    LyingTable lying;
    lying.Write(change);
    auto tested = RunTool("pkunzip", {"-t", "t.zip"}, lying.tree.path());
    EXPECT_EQ(tested.status, 0) << tested.output << tested.errors;
    lying.tree.MakeDirectory("OUT");
    auto extracted = RunTool("pkunzip", {"-d", "../t.zip"}, lying.tree / "OUT");
    EXPECT_EQ(extracted.status, 0) << extracted.errors;
    EXPECT_TRUE(ReadFile(lying.tree / "OUT/big.txt") == lying.content);
  }
}

// Damaged data inside a piece fails, whichever way it is decoded, and
// leaves no file under the entry's name.
TEST(ZipLarge, ADamagedPieceFailsTheTestAndTheRestore) {
  LyingTable damaged;
  std::string bytes = damaged.archive;
  // The entry's data follows its local header, at the start: 30 bytes, the
  // name and the extra fields.
  auto le16 = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8; };
  const std::size_t dataStart = 30 + le16(26) + le16(28);
  bytes[dataStart + damaged.table.starts[1].compressed + 1000] ^= 0x55;
  damaged.tree.WriteFile("t.zip", bytes);
  EXPECT_NE(RunTool("pkunzip", {"-t", "t.zip"}, damaged.tree.path()).status, 0);
  damaged.tree.MakeDirectory("OUT");
  EXPECT_NE(RunTool("pkunzip", {"-d", "../t.zip"}, damaged.tree / "OUT").status, 0);
  struct stat status;
  EXPECT_NE(lstat((damaged.tree / "OUT/big.txt").c_str(), &status), 0);
}

}  // namespace
