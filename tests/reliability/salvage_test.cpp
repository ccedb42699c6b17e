// Damaged archives restored by trovexcl: the archive is the only copy of the
// tree, so the restore brings back every file whose entry checks out (from
// the local headers when the central directory is damaged or cut off),
// never a wrong or partial file, and ends with 203.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "tests/reliability/promise.h"
#include "tests/reliability/shrink_bench.h"
#include "tests/reliability/tree_record.h"

namespace reliability {
namespace {

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

struct DamageCase {
  const char* what;
  std::function<void(std::string&)> damage;  // on the archive's bytes
  std::set<std::string> lost;                // files that may not come back; the other files must
};

// The offset of the central directory: its first record's signature.
std::size_t CentralStart(const std::string& bytes) { return bytes.find("PK\x01\x02"); }

TEST(Salvage, TheRestoreBringsBackEveryWholeEntryAndEnds203) {
  const std::vector<DamageCase> cases = {
      {"four bytes of the central directory damaged",
       [](std::string& b) { b.replace(CentralStart(b), 4, "XXXX"); }, {}},
      {"cut to half its length", [](std::string& b) { b.resize(b.size() / 2); },
       {"GAME.EXE", "EMPTY.DAT", "README.TXT", "NOISE.BIN", "DATA/LEVELS/L1.MAP", "DATA/LEVELS/L2.MAP",
        "SAVE/SLOT1.SAV", "SAVE/SLOT2.SAV", "SAVE/OLD/SLOT0.SAV"}},
      {"an entry in the middle damaged",
       [](std::string& b) {
         std::size_t at = b.find("NOISE.BIN");  // its local header's name; the data follows
         for (std::size_t i = at + 100; i < at + 140; ++i) b[i] = static_cast<char>(b[i] ^ 0x55);
       },
       {"NOISE.BIN"}},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.what);
    NoteFault();
    ShrinkBench bench;
    bench.WriteSampleTree();
    bench.WriteFile("NOISE.BIN", NoiseBytes(150000, 5));
    bench.Start();
    const TreeRecord before = bench.before();
    ASSERT_EQ(bench.Shrink().status, kDone);
    std::string bytes = ReadBytes(bench.archive());
    c.damage(bytes);
    std::ofstream(bench.archive(), std::ios::binary | std::ios::trunc) << bytes;

    const RunResult restored = bench.Restore();
    EXPECT_EQ(restored.status, 203) << restored.output << restored.errors;
    const TreeRecord after = RecordTree(bench.tree(), {bench.archiveName()});
    std::size_t back = 0;
    for (const auto& [path, entry] : before) {
      if (entry.type == EntryType::kDirectory) continue;  // made again for what comes back below them
      auto found = after.find(path);
      if (found == after.end()) {
        EXPECT_TRUE(c.lost.count(path)) << path << " did not come back";
        continue;
      }
      ++back;
      EXPECT_EQ(found->second.type, entry.type) << path;
      EXPECT_EQ(found->second.hash, entry.hash) << path << " came back with other content";
    }
    for (const auto& [path, entry] : after) EXPECT_TRUE(before.count(path)) << path << " was never in the tree";
    EXPECT_GT(back, 0u) << "nothing came back";
    bench.ExpectOutsideUntouched();
  }
}

}  // namespace
}  // namespace reliability
