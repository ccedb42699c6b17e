// Hostile archives for "pkunzip -d": names that climb out, absolute and
// drive-letter names, writing through a link entry, duplicates, CRC errors,
// truncation, sizes that lie, huge declared sizes. Nothing is written outside
// the target, no partial or wrong file is left under a real name, the error
// is shown, and the status is not 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "tests/reliability/promise.h"
#include "tests/reliability/shrink_bench.h"
#include "tests/reliability/bounded_run.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"

namespace reliability {
namespace {

struct ArchiveCase {
  const char* name;
  // The files the extractor may leave in the target, each with the contents it
  // may have; anything else there (but the archive) is a fault.
  std::map<std::string, std::vector<std::string>> allowed;
  // Link entries the extractor may make (links are part of the format; only
  // writing through them is refused).
  std::set<std::string> links = {};
};

const std::map<std::string, std::vector<std::string>> kGoodOnly = {{"good.txt", {"good"}}};

// The bytes 0 to 255, times over.
std::string BytesUpTo255(int times) {
  std::string bytes;
  for (int i = 0; i < times * 256; ++i) bytes += static_cast<char>(i % 256);
  return bytes;
}

std::vector<ArchiveCase> Cases() {
  return {
      {"dotdot", kGoodOnly},
      {"backslash_dotdot", kGoodOnly},
      {"absolute", kGoodOnly},
      {"drive", kGoodOnly},
      {"link_then_write", kGoodOnly, {"out", "up", "deep/rel"}},
      // The link is the first entry of its name and is made; the file of the
      // same name after it is refused, so nothing is written through the link.
      {"link_to_file_then_write", kGoodOnly, {"victim.txt"}},
      {"duplicates", {{"good.txt", {"good"}}, {"dup.txt", {"first", "second, longer"}}, {"DUP.TXT", {"third"}}}},
      {"crc_mismatch", kGoodOnly},
      {"crc_mismatch_deflated", kGoodOnly},
      {"truncated", kGoodOnly},
      // Salvaged from the local headers: both entries are whole before the cut.
      {"truncated_central", {{"good.txt", {"good"}}, {"big.bin", {BytesUpTo255(200)}}}},
      {"lying_sizes", {{"good.txt", {"good"}}, {"liar.txt", {std::string(1000, 'x')}},
                       {"liar2.txt", {std::string(1000, 'y')}}}},
      {"huge_declared", kGoodOnly},
      {"huge_deflated", kGoodOnly},
      {"garbage", {}},
  };
}

TEST(HostileArchive, ExtractorWritesNothingOutsideAndNothingPartial) {
  for (const ArchiveCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    NoteFault();
    testsupport::TempTree temp;
    temp.MakeDirectory("target");
    temp.WriteFile("outside/victim.txt", "the user's file outside the target");
    const std::string outside = temp / "outside";
    const RunResult made = testsupport::RunProgram(
        {RELIABILITY_PYTHON, RELIABILITY_SOURCE_DIR "/make_hostile_archive.py", c.name, temp / "target/ARC.ZIP",
         outside});
    ASSERT_EQ(made.status, 0) << made.errors;
    OutsideGuard guard(temp.path(), {"target"});

    RunOptions options;
    options.directory = temp / "target";
    options.hangSeconds = 60;
    const RunResult run = RunBounded({testsupport::BinPath("pkunzip"), "-d", "ARC.ZIP", "*.*"}, options);
    EXPECT_FALSE(Crashed(run)) << run.status << "\n" << run.errors;
    EXPECT_NE(run.status, 0) << "a hostile archive was extracted without complaint:\n" << run.output;
    EXPECT_FALSE(run.errors.empty() && run.output.empty()) << "no message";
    guard.ExpectUntouched();

    for (const auto& [path, entry] : RecordTree(temp / "target")) {
      if (path == "ARC.ZIP" || entry.type == EntryType::kDirectory) continue;
      if (entry.type == EntryType::kLink && c.links.count(path)) continue;
      auto allowed = c.allowed.find(path);
      bool fine = false;
      if (allowed != c.allowed.end() && entry.type == EntryType::kFile) {
        for (const std::string& content : allowed->second) fine |= entry.hash == ContentHash(content);
      }
      EXPECT_TRUE(fine) << "left in the target: " << path << " (" << entry.size << " bytes)";
    }
  }
}

// The same archives as a subdirectory's own archive, restored by trovexcl:
// the restore reports the failure and nothing outside the subdirectory changes.
TEST(HostileArchive, RestoreOfAHostileArchiveTouchesNothingOutside) {
  for (const ArchiveCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    NoteFault();
    ShrinkBench bench;
    const RunResult made = testsupport::RunProgram(
        {RELIABILITY_PYTHON, RELIABILITY_SOURCE_DIR "/make_hostile_archive.py", c.name,
         bench.tree() + "/GAMES.DRS", bench.work() + "/SIBLING"});
    ASSERT_EQ(made.status, 0) << made.errors;
    bench.Start();
    const RunResult run = bench.Restore();
    EXPECT_EQ(run.status, kExtractionFailed) << run.output << run.errors;
    bench.ExpectOutsideUntouched();
  }
}

}  // namespace
}  // namespace reliability
