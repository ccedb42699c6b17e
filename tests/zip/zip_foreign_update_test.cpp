// pkzip -U on archives other tools made: each tool writes the archive of a
// small tree at G/G.DRS, pkzip updates it (a file added, one replaced, one
// gone from the tree), the tool's own reader then reads the whole archive,
// and every entry the update kept is the old one byte for byte: its local
// record, data, data descriptor and central record (its offset aside), and
// the archive comment with it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "tests/support/temp_tree.h"
#include "tests/zip/zip_test_tree.h"
#include "zipread/archive_reader.h"
#include "zipread/entry_names.h"
#include "zipread/entry_ranges.h"
#include "zipread/zip_records.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempTree;
using ziptest::RunTool;

constexpr std::int64_t kPackedTime = 1622548800;  // 2021-06-01 12:00:00 UTC, an even second

// The tree: text that compresses, bytes that don't, a script and a private
// file, a subdirectory, a file that goes before the update and one that is
// replaced by it.
void MakeTree(const TempTree& tree) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i % 97) + " of the text\n";
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes += static_cast<char>((i * 7919 + i / 13) % 256);
  tree.WriteFile("G/text.txt", text);
  tree.WriteFile("G/bytes.bin", bytes);
  tree.WriteFile("G/run.sh", "#!/bin/sh\necho run\n");
  tree.WriteFile("G/secret.txt", "secret\n");
  tree.WriteFile("G/sub/deep.txt", text.substr(0, 3000));
  tree.WriteFile("G/gone.txt", "only in the archive after the update\n" + text.substr(0, 500));
  tree.WriteFile("G/replaced.txt", "the first version\n");
  tree.WriteFile("G/IMPLODED.BIN", bytes.substr(0, 1500));
  chmod((tree / "G/run.sh").c_str(), 0755);
  chmod((tree / "G/secret.txt").c_str(), 0600);
  for (auto it = fs::recursive_directory_iterator(tree / "G"); it != fs::recursive_directory_iterator(); ++it) {
    ziptest::SetMtime(it->path(), kPackedTime);
  }
  ziptest::SetMtime(tree / "G", kPackedTime);
}

// One producer: write runs in G and writes ../t.zip; read runs beside G
// and reads G/G.DRS whole, ending with status 0 when every entry is sound.
struct ForeignCase {
  const char* name;
  std::string tool;  // the program it needs, skipped with the reason when absent
  std::string write;
  std::string read;
};

void PrintTo(const ForeignCase& c, std::ostream* out) { *out << c.name; }

const std::string kPython = "python3 " TROVEX_ZIP_TEST_DIR "/zipfile_tool.py ";
const std::string kJava = "java " TROVEX_ZIP_TEST_DIR "/ZipTool.java ";
const std::string kGo = "go run " TROVEX_ZIP_TEST_DIR "/ziptool.go ";
const std::string kRust = TROVEX_RUST_ZIP_TOOL " ";
const std::string kSevenZip = "7zz a -tzip -bd -mm=";
const std::string kUnzipRead = "unzip -tqq G/G.DRS";
const std::string kSevenZipRead = "7zz t G/G.DRS >/dev/null";
const std::string kPythonRead = kPython + "test G/G.DRS";
const std::string kCommented = "zip -q -r ../t.zip . && printf 'first\\nsecond\\n' | zip -q -c ../t.zip gone.txt text.txt"
                               " && echo 'the archive comment' | zip -q -z ../t.zip";

const ForeignCase kCases[] = {
    {"InfoZip", "zip", "zip -q -r ../t.zip .", kUnzipRead},
    {"InfoZipStored", "zip", "zip -q -0 -r ../t.zip .", kUnzipRead},
    {"InfoZipMaximum", "zip", "zip -q -9 -r ../t.zip .", kUnzipRead},
    {"InfoZipNoExtraFields", "zip", "zip -q -X -r ../t.zip .", kUnzipRead},
    {"InfoZipBzip2", "zip", "zip -q -Z bzip2 -r ../t.zip .", kUnzipRead},
    {"InfoZipDescriptors", "zip", "zip -q -r - . | cat > ../t.zip", kUnzipRead},
    {"InfoZipComments", "zip", kCommented, kUnzipRead},
    {"SevenZipDeflate", "7zz", kSevenZip + "Deflate ../t.zip . >/dev/null", kSevenZipRead},
    {"SevenZipDeflate64", "7zz", kSevenZip + "Deflate64 ../t.zip . >/dev/null", kSevenZipRead},
    {"SevenZipBzip2", "7zz", kSevenZip + "BZip2 ../t.zip . >/dev/null", kSevenZipRead},
    {"SevenZipLzma", "7zz", kSevenZip + "LZMA ../t.zip . >/dev/null", kSevenZipRead},
    {"SevenZipPpmd", "7zz", kSevenZip + "PPMd ../t.zip . >/dev/null", kSevenZipRead},
    {"SevenZipCopy", "7zz", kSevenZip + "Copy ../t.zip . >/dev/null", kSevenZipRead},
    {"PythonDeflated", "python3", kPython + "plain ../t.zip", kPythonRead},
    {"PythonStored", "python3", kPython + "stored ../t.zip", kPythonRead},
    {"PythonBzip2", "python3", kPython + "bzip2 ../t.zip", kPythonRead},
    {"PythonLzma", "python3", kPython + "lzma ../t.zip", kPythonRead},
    {"PythonDescriptors", "python3", kPython + "stream ../t.zip", kPythonRead},
    {"PythonZip64", "python3", kPython + "zip64 ../t.zip", kPythonRead},
    {"PythonWindows", "python3", kPython + "windows ../t.zip", kPythonRead},
    {"PythonImploded", "python3", kPython + "imploded ../t.zip", kPythonRead},
    {"Bsdtar", "bsdtar", "bsdtar --format zip -cf ../t.zip .", "bsdtar -xOf G/G.DRS >/dev/null"},
    {"Jar", "jar", "jar cf ../t.zip .", kJava + "read G/G.DRS"},
    {"JavaUtilZip", "java", kJava + "write ../t.zip", kJava + "read G/G.DRS"},
    {"GoArchiveZip", "go", kGo + "write ../t.zip", kGo + "read G/G.DRS"},
    {"RustZipCrate", TROVEX_RUST_ZIP_TOOL, kRust + "write ../t.zip", kRust + "read G/G.DRS"},
};

bool OnPath(const std::string& tool) {
  return RunTool("/bin/sh", {"-c", "command -v " + tool + " >/dev/null"}, "/").status == 0;
}

// The names pkzip said it added.
std::set<std::string> AddedNames(const std::string& output) {
  std::set<std::string> names;
  for (std::size_t at = 0; (at = output.find("adding: ", at)) != std::string::npos;) {
    at += 8;
    names.insert(output.substr(at, output.find_first_of(" \n", at) - at));
  }
  return names;
}

std::string RestoredName(const zipread::ArchiveEntry& entry) {
  std::string reason;
  return zipread::RestoredName(entry.name, reason).value_or(entry.name);
}

std::vector<zipread::ArchiveEntry> Entries(zipread::ArchiveReader& reader) {
  std::vector<zipread::ArchiveEntry> entries;
  reader.ForEachEntry([&](const zipread::ArchiveEntry& entry) {
    entries.push_back(entry);
    return true;
  });
  return entries;
}

class ZipForeignUpdate : public ::testing::TestWithParam<ForeignCase> {};

TEST_P(ZipForeignUpdate, KeepsEveryByteAndTheToolStillReadsIt) {
  const ForeignCase& c = GetParam();
  if (!OnPath(c.tool)) {
    GTEST_SKIP() << c.tool << " is not there: scripts/install-deps installs what it needs"
                 << (c.tool == TROVEX_RUST_ZIP_TOOL ? " (cargo and librust-zip-dev, then the build makes it)" : "");
  }
  TempTree tree;
  MakeTree(tree);
  if (::testing::Test::HasFatalFailure()) return;
  testsupport::RunOptions options;
  options.setEnv["LC_ALL"] = "C.UTF-8";
  options.setEnv["GOCACHE"] = tree / "go-cache";
  options.setEnv["GOPATH"] = tree / "go-path";
  auto written = RunTool("/bin/sh", {"-c", c.write}, tree / "G", options);
  ASSERT_EQ(written.status, 0) << c.write << "\n" << written.output << written.errors;
  fs::rename(tree / "t.zip", tree / "G/G.DRS");
  fs::copy_file(tree / "G/G.DRS", tree / "OLD.ZIP");

  fs::remove(tree / "G/gone.txt");
  tree.WriteFile("G/replaced.txt", "the second version, newer\n");
  ziptest::SetMtime(tree / "G/replaced.txt", kPackedTime + 100);
  tree.WriteFile("G/added.txt", "added by the update\n");
  auto updated = RunTool("pkzip", {"-U", "-R", "-p", "G.drs", "*.*"}, tree / "G", options);
  ASSERT_EQ(updated.status, 0) << updated.output << updated.errors;
  const std::set<std::string> added = AddedNames(updated.output);
  EXPECT_TRUE(added.contains("added.txt") && added.contains("replaced.txt")) << updated.output;

  auto read = RunTool("/bin/sh", {"-c", c.read}, tree.path(), options);
  EXPECT_EQ(read.status, 0) << c.read << "\n" << read.output << read.errors;

  std::string error;
  auto before = zipread::ArchiveReader::Open(tree / "OLD.ZIP", error);
  auto after = zipread::ArchiveReader::Open(tree / "G/G.DRS", error);
  ASSERT_TRUE(before && after) << error;
  std::vector<zipread::ArchiveEntry> afterEntries = Entries(*after);
  std::size_t kept = 0;
  for (const zipread::ArchiveEntry& old : Entries(*before)) {
    const std::string name = RestoredName(old);
    auto copy = std::find_if(afterEntries.begin(), afterEntries.end(),
                             [&](const zipread::ArchiveEntry& entry) { return entry.name == old.name; });
    if (added.contains(name) || added.contains(name + "/")) continue;
    ASSERT_NE(copy, afterEntries.end()) << old.name << ": dropped";
    EXPECT_TRUE(zipread::CopiedWhole(*before, old, *after, *copy)) << old.name << ": not copied whole";
    ++kept;
  }
  EXPECT_GT(kept, 0u) << "gone.txt at least is kept";
  std::vector<std::uint8_t> oldComment, newComment;
  ASSERT_TRUE(before->ReadArchiveComment(oldComment, error) && after->ReadArchiveComment(newComment, error));
  EXPECT_EQ(oldComment, newComment);
}

INSTANTIATE_TEST_SUITE_P(Producers, ZipForeignUpdate, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ForeignCase>& info) { return info.param.name; });

// A central record of the name "a.txt": its sizes and offset as given (a
// ZIP64 marker among them or not), then the extra fields.
std::vector<std::uint8_t> CentralRecord(std::uint32_t size, std::uint32_t offset, const std::vector<std::uint8_t>& extra) {
  std::vector<std::uint8_t> record(46);
  auto put = [&](std::size_t at, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) record[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  put(0, zipread::kCentralSignature, 4);
  put(20, size, 4);  // compressed size
  put(24, size, 4);
  put(28, 5, 2);     // name length
  put(30, extra.size(), 2);
  put(42, offset, 4);
  const std::string name = "a.txt";
  record.insert(record.end(), name.begin(), name.end());
  record.insert(record.end(), extra.begin(), extra.end());
  return record;
}

// A ZIP64 field holding the given 64-bit values.
std::vector<std::uint8_t> Zip64Field(const std::vector<std::uint64_t>& values) {
  std::vector<std::uint8_t> field = {0x01, 0x00, static_cast<std::uint8_t>(8 * values.size()), 0x00};
  for (std::uint64_t value : values) {
    for (int i = 0; i < 8; ++i) field.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
  return field;
}

// A central record moved to another offset reads back with that offset and
// its sizes as they were; the record grows only where the offset needs a
// ZIP64 field, and can't where its extra fields are full.
TEST(ZipKeptRecord, ACentralRecordMovesToAnyOffset) {
  constexpr std::uint32_t kMarker = 0xffffffff;
  constexpr std::uint64_t kFar = 5ull << 30;  // past 4 GiB
  constexpr std::uint64_t kHuge = 6ull << 30;
  struct Case {
    const char* label;
    std::vector<std::uint8_t> record;
    std::uint64_t offset;
    std::size_t growth;  // bytes
    std::uint64_t size;
  };
  // Extra fields of 65,531 bytes: one field of id 0x9999 and 65,527 bytes.
  std::vector<std::uint8_t> full = {0x99, 0x99, 0xf7, 0xff};
  full.resize(4 + 0xfff7);
  const Case cases[] = {
      {"a small offset", CentralRecord(10, 100, {}), 5000, 0, 10},
      {"past 4 GiB, no ZIP64 field", CentralRecord(10, 100, {}), kFar, 12, 10},
      {"past 4 GiB beside ZIP64 sizes", CentralRecord(kMarker, 100, Zip64Field({kHuge, kHuge})), kFar, 8, kHuge},
      {"an offset in the ZIP64 field, moved down", CentralRecord(kMarker, kMarker, Zip64Field({kHuge, kHuge, kFar})),
       200, 0, kHuge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::optional<std::vector<std::uint8_t>> moved = zipread::RelocatedCentralRecord(c.record, c.offset);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->size(), c.record.size() + c.growth);
    const std::optional<zipread::CentralHeader> header = zipread::ParseCentralHeader(*moved);
    ASSERT_TRUE(header);
    ASSERT_EQ(header->RecordLength(), moved->size());
    const zipread::Bytes name(moved->data() + 46, header->nameLength);
    const zipread::ArchiveEntry entry =
        zipread::CentralEntry(*header, name, zipread::Bytes(name.data() + name.size(), header->extraLength));
    EXPECT_EQ(entry.localOffset, c.offset);
    EXPECT_EQ(entry.size, c.size);
    EXPECT_EQ(entry.compressedSize, c.size);
    // Every field but the extra fields' length and the offset, and the name.
    EXPECT_TRUE(std::equal(c.record.begin(), c.record.begin() + 30, moved->begin()));
    EXPECT_TRUE(std::equal(c.record.begin() + 32, c.record.begin() + 42, moved->begin() + 32));
    EXPECT_EQ(std::string(name.begin(), name.end()), "a.txt");
  }
  EXPECT_FALSE(zipread::RelocatedCentralRecord(CentralRecord(10, 100, full), kFar)) << "no room for a ZIP64 field";
}

}  // namespace
