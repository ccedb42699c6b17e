// What must never happen: a failed archiver run that damages the old
// archive, an extraction that writes outside its directory or leaves a
// partial or unchecked file under a real name, or a silent failure.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "tests/support/temp_tree.h"
#include "tests/zip/zip_test_tree.h"
#include "zipread/archive_reader.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempTree;
using ziptest::RunTool;

std::string RandomBytes(std::size_t count) {
  std::mt19937 generator(42);
  std::string bytes(count, '\0');
  for (auto& b : bytes) b = static_cast<char>(generator());
  return bytes;
}

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The file size limit hits while the new archive is written: the old one
// stays byte for byte, no temporary file is left, the status says so.
TEST(ZipWriteFailure, FileSizeLimitLeavesTheOldArchiveAsItWas) {
  TempTree tree;
  tree.WriteFile("GAMES/small.txt", "small");
  ASSERT_EQ(RunTool("pkzip", {"-A", "-p", "-r", "GAMES.drs", "*.*"}, tree / "GAMES").status, 0);
  std::string before = ReadFile(tree / "GAMES/GAMES.drs");
  tree.WriteFile("GAMES/big.bin", RandomBytes(6 << 20));

  testsupport::RunOptions limited;
  limited.shellPrefix = "ulimit -f 4096;";
  auto result = RunTool("pkzip", ziptest::kUpdate, tree / "GAMES", limited);
  EXPECT_EQ(result.status, 5) << result.output << result.errors;
  EXPECT_NE(result.errors.find("File too large"), std::string::npos) << result.errors;
  EXPECT_TRUE(ReadFile(tree / "GAMES/GAMES.drs") == before) << "old archive changed";
  EXPECT_EQ(Names(tree / "GAMES"), (std::vector<std::string>{"GAMES.drs", "big.bin", "small.txt"}));
}

TEST(ZipWriteFailure, NoArchiveAtAllWhenANewOneCantBeWritten) {
  TempTree tree;
  tree.WriteFile("GAMES/big.bin", RandomBytes(6 << 20));
  testsupport::RunOptions limited;
  limited.shellPrefix = "ulimit -f 4096;";
  auto result = RunTool("pkzip", {"-A", "-p", "-r", "GAMES.drs", "*.*"}, tree / "GAMES", limited);
  EXPECT_NE(result.status, 0);
  EXPECT_NE(result.errors.find("no archive was made"), std::string::npos) << result.errors;
  EXPECT_EQ(Names(tree / "GAMES"), std::vector<std::string>{"big.bin"});
}

TEST(ZipWriteFailure, DamagedOldArchiveIsNotUpdated) {
  TempTree tree;
  tree.WriteFile("GAMES/GAMES.drs", "this is not an archive");
  tree.WriteFile("GAMES/a.txt", "a");
  auto result = RunTool("pkzip", ziptest::kUpdate, tree / "GAMES");
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(ReadFile(tree / "GAMES/GAMES.drs"), "this is not an archive");
}

// Extraction that hits the file size limit: no partial file under the real
// name, no temporary file left, the status says so.
TEST(ZipWriteFailure, ExtractionStopsCleanlyAtTheFileSizeLimit) {
  TempTree tree;
  tree.WriteFile("SRC/big.bin", RandomBytes(3 << 20));      // decoded on a worker
  tree.WriteFile("SRC/huge.bin", RandomBytes(9 << 20));     // decoded piece by piece
  tree.WriteFile("SRC/small.txt", "small");
  ASSERT_EQ(RunTool("pkzip", {"-a", "../a.zip", "*.*"}, tree / "SRC").status, 0);
  tree.MakeDirectory("OUT");
  testsupport::RunOptions limited;
  limited.shellPrefix = "ulimit -f 2048;";
  auto result = RunTool("pkunzip", {"-d", "../a.zip"}, tree / "OUT", limited);
  EXPECT_EQ(result.status, 5) << result.output << result.errors;
  EXPECT_NE(result.errors.find("big.bin: cannot write: File too large, not extracted"), std::string::npos)
      << result.errors;
  EXPECT_NE(result.errors.find("huge.bin: cannot write: File too large, not extracted"), std::string::npos)
      << result.errors;
  EXPECT_EQ(Names(tree / "OUT"), std::vector<std::string>{"small.txt"});
}

struct HostileCase {
  const char* archive;
  std::vector<std::string> extracted;  // what must be there afterwards (besides the archive)
  const char* message;                 // part of the complaint on standard error
};

// Archives made by make_hostile.py. Each is extracted into an empty OUT
// beside a directory OUTSIDE that must stay empty.
TEST(ZipHostileArchives, NothingOutsideAndNoUncheckedFile) {
  const std::vector<HostileCase> cases = {
      {"dotdot.zip", {"ok.txt"}, "\"..\" component"},
      {"backslash.zip", {"ok.txt"}, "\"..\" component"},
      {"absolute.zip", {"ok.txt"}, "absolute name"},
      {"drive.zip", {"ok.txt"}, "drive letter"},
      {"link_then_file.zip", {"lnk", "ok.txt"}, "through the link lnk"},
      {"file_then_link.zip", {"lnk", "ok.txt"}, "through the link lnk"},
      {"self.zip", {"ok.txt"}, "would overwrite the archive being read"},
      {"duplicate.zip", {"dup.txt"}, "dup.txt: another entry has the same name, skipped"},
      {"crc.zip", {"ok.txt"}, "bad.txt: CRC error"},
      {"liar_compressed.zip", {"ok.txt"}, "cut.bin: damaged compressed data"},
      {"liar_size.zip", {"ok.txt"}, "long.bin: size differs"},
      {"huge.zip", {"ok.txt"}, "declared size impossible"},
      {"truncated.zip", {"a.txt"}, "entries recovered from their local headers"},
  };
  TempTree tree;
  tree.MakeDirectory("ARCHIVES");
  tree.MakeDirectory("OUTSIDE");
  auto made = RunTool("/usr/bin/env", {"python3", std::string(TROVEX_ZIP_TEST_DIR) + "/make_hostile.py",
                                   tree / "ARCHIVES", tree / "OUTSIDE"}, tree.path());
  ASSERT_EQ(made.status, 0) << made.errors;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive);
    fs::remove_all(tree / "OUT");
    tree.MakeDirectory("OUT");
    fs::copy_file(tree / ("ARCHIVES/" + std::string(c.archive)), tree / ("OUT/" + std::string(c.archive)));
    auto result = RunTool("pkunzip", {"-d", c.archive, "*.*"}, tree / "OUT");
    EXPECT_NE(result.status, 0) << result.output;
    EXPECT_LT(result.status, 128) << "crashed";
    EXPECT_NE(result.errors.find(c.message), std::string::npos) << result.errors;
    std::vector<std::string> expected = c.extracted;
    expected.push_back(c.archive);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(tree / "OUT"), expected);
    EXPECT_EQ(Names(tree / "OUTSIDE"), std::vector<std::string>{});
    if (fs::exists(tree / "OUT/ok.txt")) {
      EXPECT_EQ(ReadFile(tree / "OUT/ok.txt"), "ok");
    }
  }
}

// A FIFO in the archive's place is refused at once: opening it to read would
// wait for a writer that never comes.
TEST(ZipHostileArchives, AFifoForAnArchiveIsRefusedWithoutWaiting) {
  TempTree tree;
  ASSERT_EQ(mkfifo((tree / "GAMES.drs").c_str(), 0644), 0);
  std::string error;
  EXPECT_EQ(zipread::ArchiveReader::Open(tree / "GAMES.drs", error), nullptr);
  EXPECT_EQ(error, "not a regular file");
  // A guard against a hang only: the program must end long before.
  auto tested = RunTool("/usr/bin/timeout", {"60", std::string(TROVEX_BIN_DIR) + "/pkunzip", "-t", "GAMES.drs"},
                        tree.path());
  EXPECT_EQ(tested.status, 3) << tested.errors;
  EXPECT_NE(tested.errors.find("pkunzip: GAMES.drs: "), std::string::npos) << tested.errors;
}

// A link already on disk is never written through either.
TEST(ZipHostileArchives, ExistingLinkInTheTargetIsNotFollowed) {
  TempTree tree;
  tree.WriteFile("SRC/sub/file.txt", "content");
  ASSERT_EQ(RunTool("pkzip", {"-a", "-p", "-r", "../a.zip", "*.*"}, tree / "SRC").status, 0);
  tree.MakeDirectory("OUTSIDE");
  tree.MakeDirectory("OUT");
  fs::create_directory_symlink(tree / "OUTSIDE", tree / "OUT/sub");
  auto result = RunTool("pkunzip", {"-d", "../a.zip"}, tree / "OUT");
  EXPECT_NE(result.status, 0);
  EXPECT_EQ(Names(tree / "OUTSIDE"), std::vector<std::string>{});
}

TEST(ZipExistingFiles, IdenticalSkippedDifferingKeptUnlessOverwrite) {
  TempTree tree;
  tree.WriteFile("SRC/same.txt", "same");
  tree.WriteFile("SRC/other.txt", "archived");
  ASSERT_EQ(RunTool("pkzip", {"-a", "../a.zip", "*.*"}, tree / "SRC").status, 0);
  tree.WriteFile("OUT/same.txt", "same");
  tree.WriteFile("OUT/other.txt", "local change");

  auto kept = RunTool("pkunzip", {"-d", "../a.zip"}, tree / "OUT");  // no terminal: nothing is asked
  EXPECT_EQ(kept.status, 1);
  EXPECT_NE(kept.errors.find("other.txt: exists and differs, kept"), std::string::npos) << kept.errors;
  EXPECT_EQ(ReadFile(tree / "OUT/other.txt"), "local change");

  auto overwritten = RunTool("pkunzip", {"-d", "-o", "../a.zip"}, tree / "OUT");
  EXPECT_EQ(overwritten.status, 0) << overwritten.errors;
  EXPECT_EQ(ReadFile(tree / "OUT/other.txt"), "archived");
  EXPECT_NE(overwritten.output.find("identical, skipped: same.txt"), std::string::npos) << overwritten.output;
}

TEST(ZipCommandLine, UsageErrorsAndHelp) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
    int status;
    const char* text;  // in standard output or error
  };
  const std::vector<Case> cases = {
      {"pkzip", {}, 2, "no archive named"},
      {"pkzip", {"-k", "a.zip"}, 2, "unknown option -k"},
      {"pkzip", {"-e", "a.zip"}, 2, "-e needs one of"},
      {"pkzip", {"-ez", "a.zip"}, 2, "-e needs one of"},
      {"pkzip", {"-v", "-a", "a.zip"}, 2, "can't be combined"},
      {"pkzip", {"-h"}, 0, "Exit status:"},
      {"pkzip", {"-v", "missing.zip"}, 3, "missing.zip"},
      {"pkunzip", {}, 2, "no archive named"},
      {"pkunzip", {"-x", "a.zip"}, 2, "unknown option -x"},
      {"pkunzip", {"-H"}, 0, "Exit status:"},
      {"pkunzip", {"-d", "missing.drs", "*.*"}, 3, "archive not found"},
  };
  TempTree tree;
  for (const auto& c : cases) {
    auto result = RunTool(c.program, c.args, tree.path());
    std::string all = result.output + result.errors;
    EXPECT_EQ(result.status, c.status) << c.program << " " << (c.args.empty() ? "" : c.args[0]) << "\n" << all;
    EXPECT_NE(all.find(c.text), std::string::npos) << c.program << "\n" << all;
  }
}

}  // namespace
