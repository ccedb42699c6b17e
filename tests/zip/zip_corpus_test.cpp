// The regression corpus of broken and unusual archives: for every file,
// testing, listing and extracting end by themselves with a clear message,
// write nothing outside the target, and leave no file under its real name
// whose content fails its CRC. The unusual but valid ones extract correctly.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "outside/zip/safe_paths.h"
#include "tests/support/temp_tree.h"
#include "tests/zip/zip_test_tree.h"
#include "zipread/archive_reader.h"
#include "zipread/entry_names.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempTree;
using ziptest::RunTool;

// A directory that cannot be opened gives an empty list through the error code instead of an
// exception, and the tests then skip. The list is sorted because directory order is unspecified,
// which keeps runs comparable.
std::vector<fs::path> CorpusFiles() {
  std::vector<fs::path> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(TROVEX_CORPUS_DIR, error)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// Every regular file below dir must match an entry of the archive of the
// same path in size and CRC.
void ExpectOnlyCheckedFiles(const fs::path& archive, const std::string& dir) {
  // If the archive cannot be opened, the set stays empty, and then any regular file found below
  // dir is a failure.
  std::string error;
  auto reader = zipread::ArchiveReader::Open(archive, error);
  std::set<std::tuple<std::string, std::uint64_t, std::uint32_t>> entries;
  if (reader) {
    reader->ForEachEntry([&](const zipread::ArchiveEntry& entry) {
      std::string reason;
      auto parts = zipread::SplitEntryName(entry.name, reason);
      // Entries whose names cannot be split are left out, so a file extracted for one of them
      // would not match. Path, size and CRC form one key, so when a name occurs twice with
      // different content, either version is accepted.
      if (parts) entries.insert({zipread::JoinParts(*parts, parts->size()), entry.size, entry.crc});
      return true;
    });
  }
  for (const auto& [path, node] : ziptest::Snapshot(dir)) {
    // Directories and other nodes have no content to check.
    if (node.type != 'f') continue;
    EXPECT_TRUE(entries.count({path, node.size, node.crc})) << path << " has no matching entry";
  }
}

// Runs limited in CPU time, so a hang ends as a failure instead of never.
testsupport::RunOptions Limited() {
  // The limit counts CPU seconds, not elapsed time. A process that exceeds it is killed by a
  // signal, which shows up as a status of 128 or more.
  testsupport::RunOptions options;
  options.shellPrefix = "ulimit -t 60;";
  return options;
}

TEST(ZipCorpus, EveryFileEndsCleanly) {
  auto files = CorpusFiles();
  if (files.empty()) GTEST_SKIP() << ziptest::MissingCorpus();
  TempTree tree;
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    // Testing and listing run in the directory above OUT, so a file either of them wrote there
    // would be found by the check at the end of the loop.
    for (std::string option : {"-t", "-v"}) {
      auto result = RunTool("pkunzip", {option, file}, tree.path(), Limited());
      // A nonzero status is allowed, as many of these archives are broken, but it must come with a
      // message carrying the program's name.
      EXPECT_LT(result.status, 128) << option << " crashed or hung";
      if (result.status != 0) {
        EXPECT_NE(result.errors.find("pkunzip: "), std::string::npos) << option;
      }
    }
    // Emptied for each archive, because files left from the one before would have no matching
    // entry in this one.
    fs::remove_all(tree / "OUT");
    tree.MakeDirectory("OUT");
    auto result = RunTool("pkunzip", {"-d", file, "*.*"}, tree / "OUT", Limited());
    EXPECT_LT(result.status, 128) << "-d crashed or hung";
    if (result.status != 0) {
      EXPECT_NE(result.errors.find("pkunzip: "), std::string::npos) << result.output;
    }
    ExpectOnlyCheckedFiles(file, tree / "OUT");
    std::vector<std::string> beside;
    // Extraction ran inside OUT, so an entry written to "../x" would land here, next to it.
    for (const auto& entry : fs::directory_iterator(tree.path())) beside.push_back(entry.path().filename());
    EXPECT_EQ(beside, std::vector<std::string>{"OUT"}) << "wrote outside the target";
  }
}

// Unlike the run over the whole corpus, these must end with status 0. An empty list of names still
// requires that something was extracted and that it matches the entries.
TEST(ZipCorpus, UnusualButValidArchivesExtract) {
  struct Case {
    const char* archive;
    std::vector<std::string> names;  // some of the files it must give
  };
  const std::vector<Case> cases = {
      {"zip64.zip", {"-"}},
      {"streamed.zip", {"-"}},
      {"streamed-zip64.zip", {"-"}},
      {"test-utf8.zip", {"ÄÖÜäöüßćçĉéèêëē"}},
      {"test-utf8-unmarked.zip", {"ÄÖÜäöüßćçĉéèêëē"}},
      {"testfile-UTF8.zip", {"ÄÖÜßäöü"}},
      {"testfile-cp437.zip", {"üéâäàåçêëèïîìÄÅÉ"}},
      {"test-cp437.zip", {"ßΓπΣσµτΦΘΩδ∞φε∩≡"}},
      {"testdeflated.zip", {}},
      {"teststored.zip", {}},
  };
  if (CorpusFiles().empty()) GTEST_SKIP() << ziptest::MissingCorpus();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive);
    TempTree tree;
    fs::path archive = fs::path(TROVEX_CORPUS_DIR) / c.archive;
    auto result = RunTool("pkunzip", {"-d", archive, "*.*"}, tree.path());
    EXPECT_EQ(result.status, 0) << result.errors;
    // Needed besides the last check, which passes on an empty directory.
    EXPECT_FALSE(ziptest::Snapshot(tree.path()).empty());
    for (const auto& name : c.names) EXPECT_TRUE(testsupport::PathExists(tree / name)) << name;
    ExpectOnlyCheckedFiles(archive, tree.path());
  }
}

// Each archive must be refused with status 1 exactly and a message naming the method, so a general
// error about a damaged file would not pass.
TEST(ZipCorpus, UnsupportedMethodsAreNamed) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"testbzip2.zip", "bzip2 compression is not supported"},
      {"testfile-lzma.zip", "LZMA compression is not supported"},
      {"testfile-xz.zip", "xz compression is not supported"},
      {"testfile-zstd.zip", "zstd compression is not supported"},
      {"encrypt.zip", "ZipCrypto encryption is not supported"},
      {"encrypt-aes256.zip", "AES-256 encryption is not supported"},
  };
  // Without the corpus every archive would be reported as missing, so the test skips instead of
  // failing.
  if (CorpusFiles().empty()) GTEST_SKIP() << ziptest::MissingCorpus();
  for (const auto& [archive, message] : cases) {
    SCOPED_TRACE(archive);
    TempTree tree;
    auto result = RunTool("pkunzip", {"-d", fs::path(TROVEX_CORPUS_DIR) / archive}, tree.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.errors.find(message), std::string::npos) << result.errors;
  }
}

}  // namespace
