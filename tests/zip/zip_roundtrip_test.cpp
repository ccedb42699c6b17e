// Round trips through pkzip and pkunzip, and interop both ways with Info-ZIP
// zip/unzip, 7-Zip, Python's zipfile and libarchive's bsdtar: a restored tree
// must equal the original in content, type, mode and modification time.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

#include "tests/support/temp_tree.h"
#include "tests/zip/zip_test_tree.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempTree;
using ziptest::RunTool;
using ziptest::kPack;
using ziptest::Snapshot;

// A tree with what a user's subdirectory may hold: empty, binary and
// compressible files, a large sparse file (compressed in chunks), a deep
// path, non-ASCII and DOS-special names, hidden files, links (to a file, to a
// directory, dangling), unusual modes, old and odd-second times, and an
// empty directory.
void MakeFixture(const TempTree& tree, const std::string& dir) {
  auto at = [&](const std::string& relative) { return tree / (dir + "/" + relative); };
  std::string binary;
  for (int i = 0; i < 70000; ++i) binary += static_cast<char>((i * 7919) % 256);
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + " of the text\n";
  tree.WriteFile(dir + "/empty.txt", "");
  tree.WriteFile(dir + "/binary.bin", binary);
  tree.WriteFile(dir + "/text.txt", text);
  tree.WriteFile(dir + "/.hidden", "hidden\n");
  tree.WriteFile(dir + "/dïr/Ärger ñ 日本.txt", "unicode\n");
  tree.WriteFile(dir + "/a b;c&d%e(f).txt", "special\n");
  std::string deep = "deep";
  for (int i = 0; i < 24; ++i) deep += "/level-" + std::to_string(i) + "-of-the-path";
  tree.WriteFile(dir + "/" + deep + "/bottom.txt", "deep\n");
  tree.MakeDirectory(dir + "/emptydir");
  tree.MakeDirectory(dir + "/locked");
  tree.WriteFile(dir + "/locked/inside.txt", "inside\n");

  int fd = open(at("sparse.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, 40 << 20), 0);
  ASSERT_EQ(pwrite(fd, "start", 5, 0), 5);
  ASSERT_EQ(pwrite(fd, text.data(), text.size(), 9 << 20), static_cast<ssize_t>(text.size()));
  ASSERT_EQ(pwrite(fd, "end", 3, (40 << 20) - 3), 3);
  close(fd);

  fs::create_symlink("text.txt", at("link"));
  fs::create_symlink("no/such/file", at("dangling"));
  fs::create_symlink("dïr", at("dirlink"));
  chmod(at("binary.bin").c_str(), 0755);
  chmod(at("text.txt").c_str(), 0600);
  chmod(at("empty.txt").c_str(), 0444);

  std::int64_t when = 631152001;  // 1990-01-01, an odd second
  for (auto it = fs::recursive_directory_iterator(tree / dir); it != fs::recursive_directory_iterator(); ++it) {
    ziptest::SetMtime(it->path(), when += 86401);
  }
  chmod(at("locked").c_str(), 0500);
  ziptest::SetMtime(at("locked"), 1700000001);
  ziptest::SetMtime(at("dïr"), 1600000003);
}

const std::vector<std::string> kUnpack = {"-d", "GAMES.drs", "*.*"};

std::string RandomBytes(std::size_t size) {
  std::mt19937_64 random(size);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

// Large files as a media tree has them: text deflated in pieces (the last
// one short), data that does not shrink (kept as it is in stored blocks),
// and a sparse file.
void MakeLargeFixture(const TempTree& tree, const std::string& dir) {
  std::string text;
  for (int i = 0; text.size() < (13u << 20) + 12345; ++i) text += "line " + std::to_string(i % 77777) + " of the text\n";
  tree.WriteFile(dir + "/text.txt", text);
  tree.WriteFile(dir + "/random.bin", RandomBytes(6u << 20));
  int fd = open((tree / (dir + "/sparse.bin")).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, 30 << 20), 0);
  ASSERT_EQ(pwrite(fd, text.data(), 1 << 20, 17 << 20), 1 << 20);
  close(fd);
}

// pkzip in GAMES, then pkunzip into an empty RESTORED beside it.
TEST(ZipRoundTrip, RestoredTreeEqualsTheOriginal) {
  TempTree tree;
  MakeFixture(tree, "GAMES");
  auto before = Snapshot(tree / "GAMES");
  auto packed = RunTool("pkzip", kPack, tree / "GAMES");
  ASSERT_EQ(packed.status, 0) << packed.errors;
  EXPECT_EQ(Snapshot(tree / "GAMES", {"GAMES.drs"}), before) << "packing changed the tree";

  tree.MakeDirectory("RESTORED");
  fs::copy_file(tree / "GAMES/GAMES.drs", tree / "RESTORED/GAMES.drs");
  auto unpacked = RunTool("pkunzip", kUnpack, tree / "RESTORED");
  ASSERT_EQ(unpacked.status, 0) << unpacked.output << unpacked.errors;
  auto restored = Snapshot(tree / "RESTORED", {"GAMES.drs"});
  EXPECT_EQ(ziptest::Differences(before, restored), "");
  EXPECT_TRUE(testsupport::PathExists(tree / "RESTORED/GAMES.drs")) << "the archive must stay";
  // A sparse file stays sparse: restoring must not need more disk than the tree had.
  struct stat sparse;
  ASSERT_EQ(stat((tree / "RESTORED/sparse.bin").c_str(), &sparse), 0);
  EXPECT_LT(sparse.st_blocks * 512, 4 << 20) << "40 MiB file with 170 KB of data";
}

TEST(ZipRoundTrip, ArchiveNeverHoldsItselfAndNameIsFoundInAnyCase) {
  TempTree tree;
  tree.WriteFile("GAMES/a.txt", "a");
  ASSERT_EQ(RunTool("pkzip", kPack, tree / "GAMES").status, 0);
  // The same archive, typed in another case, is updated, not made again.
  ASSERT_EQ(RunTool("pkzip", {"-U", "-R", "-p", "games.DRS", "*.*"}, tree / "GAMES").status, 0);
  auto listing = RunTool("pkzip", {"-v", "GAMES.DRS"}, tree / "GAMES");
  ASSERT_EQ(listing.status, 0) << listing.errors;
  std::size_t first = listing.output.find("GAMES.");
  EXPECT_EQ(listing.output.find("GAMES.", first + 1), std::string::npos) << "the archive lists itself\n" << listing.output;
  EXPECT_NE(listing.output.find(" a.txt\n"), std::string::npos) << listing.output;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(tree / "GAMES")) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"GAMES.drs", "a.txt"})) << "no second archive, no temporary left";
}

// Names the DOS view can't address ("\" in them, or not UTF-8) are left out
// with a notice and status 1: stored, they would come back under another
// name.
TEST(ZipRoundTrip, NamesOutsideTheDosViewAreLeftOut) {
  TempTree tree;
  tree.WriteFile("GAMES/ok.txt", "ok");
  tree.WriteFile("GAMES/back\\slash.txt", "b");
  tree.WriteFile("GAMES/sub/\x81\xe9.txt", "x");
  auto packed = RunTool("pkzip", kPack, tree / "GAMES");
  ASSERT_EQ(packed.status, 1) << packed.errors;
  EXPECT_NE(packed.errors.find("back\\slash.txt: left out"), std::string::npos) << packed.errors;
  // Bytes that are no UTF-8 are shown as "?": 0x81 is a C1 control to an 8-bit terminal.
  EXPECT_NE(packed.errors.find("sub/??.txt: left out"), std::string::npos) << packed.errors;
  auto listing = RunTool("pkzip", {"-v", "GAMES.drs"}, tree / "GAMES");
  EXPECT_NE(listing.output.find(" ok.txt\n"), std::string::npos) << listing.output;
  EXPECT_EQ(listing.output.find("slash"), std::string::npos) << listing.output;
  EXPECT_EQ(listing.output.find("\x81"), std::string::npos) << listing.output;
}

// Names made here are the host's bytes: a control byte in one is no code
// page 437 character to the extractor, so the name comes back as it was.
TEST(ZipRoundTrip, ControlBytesInNamesComeBackAsTheyWere) {
  TempTree tree;
  tree.WriteFile("GAMES/ctl\001x", "one");
  tree.WriteFile("GAMES/sub/tab\tname\x7f", "two");
  ASSERT_EQ(RunTool("pkzip", kPack, tree / "GAMES").status, 0);
  tree.MakeDirectory("RESTORED");
  fs::copy_file(tree / "GAMES/GAMES.drs", tree / "RESTORED/GAMES.drs");
  auto unpacked = RunTool("pkunzip", kUnpack, tree / "RESTORED");
  ASSERT_EQ(unpacked.status, 0) << unpacked.errors;
  EXPECT_EQ(ziptest::Differences(Snapshot(tree / "GAMES", {"GAMES.drs"}), Snapshot(tree / "RESTORED", {"GAMES.drs"})),
            "");
}

TEST(ZipRoundTrip, ListingShowsEveryEntryAndTotals) {
  TempTree tree;
  tree.WriteFile("T/notes.txt", std::string(5000, 'n'));
  tree.WriteFile("T/sub/data.bin", "xyz");
  ASSERT_EQ(RunTool("pkzip", {"-a", "-p", "-r", "T.drs", "*.*"}, tree / "T").status, 0);
  auto listing = RunTool("pkzip", {"-v", "T.drs"}, tree / "T");
  ASSERT_EQ(listing.status, 0);
  // size, method, compressed size, ratio, date, time, CRC, name
  EXPECT_NE(listing.output.find("5000 deflate"), std::string::npos) << listing.output;
  EXPECT_NE(listing.output.find(" 3 stored"), std::string::npos) << listing.output;
  EXPECT_NE(listing.output.find(" eb8eba67 sub/data.bin\n"), std::string::npos) << listing.output;
  std::istringstream lines(listing.output);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 80u) << "with short names every line fits 80 columns: " << line;
  }
  EXPECT_NE(listing.output.find("5003"), std::string::npos) << "totals line\n" << listing.output;
  // The entries counted by what they are, as a result line counts files.
  EXPECT_NE(listing.output.find("  99%  2 files, 1 directory\n"), std::string::npos) << listing.output;
  EXPECT_EQ(RunTool("pkunzip", {"-v", "T.drs"}, tree / "T").output, listing.output);
}

// Chunks of large files are compressed on every thread, each kept as it
// is or deflated as its bytes say: nothing of that may show.
TEST(ZipRoundTrip, BytesDoNotDependOnTheThreadCount) {
  TempTree tree;
  std::string text;
  for (int i = 0; i < 1200000; ++i) text += "row " + std::to_string(i * 31 % 9973) + "\n";  // several pieces
  tree.WriteFile("T/big.txt", text);
  tree.WriteFile("T/random.bin", RandomBytes(9u << 20));
  for (int i = 0; i < 300; ++i) tree.WriteFile("T/small/" + std::to_string(i) + ".txt", text.substr(i * 97, i * 13));
  std::string archives[2];
  int n = 0;
  for (std::string threads : {"1", "7"}) {
    testsupport::RunOptions options;
    options.setEnv["TROVEX_ZIP_THREADS"] = threads;
    auto result = RunTool("pkzip", {"-a", "-p", "-r", "../" + threads + ".zip", "*.*"}, tree / "T", options);
    ASSERT_EQ(result.status, 0) << result.errors;
    archives[n++] = ReadFile(tree / (threads + ".zip"));
  }
  EXPECT_FALSE(archives[0].empty());
  EXPECT_TRUE(archives[0] == archives[1]) << "archives differ between 1 and 7 threads";
}

// Each level is recorded in the deflate option bits (general-purpose flag
// bits 1 and 2), as Python reads them and zipinfo names them.
TEST(ZipRoundTrip, CompressionLevels) {
  TempTree tree;
  std::string text;
  for (int i = 0; i < 50000; ++i) text += "entry " + std::to_string(i % 977) + " value " + std::to_string(i) + "\n";
  tree.WriteFile("T/text.txt", text);
  struct Level {
    std::string option;
    const char* flags;   // as Python reads them
    const char* method;  // as zipinfo shows it
  };
  const Level levels[] = {{"-e0", "0", "stor"}, {"-es", "6", "defS"}, {"-ef", "4", "defF"},
                          {"-en", "0", "defN"}, {"-EX", "2", "defX"}};
  std::map<std::string, std::size_t> sizes;
  for (const Level& level : levels) {
    const std::string archive = tree / (level.option + ".zip");
    auto result = RunTool("pkzip", {level.option, "-a", archive, "*.*"}, tree / "T");
    ASSERT_EQ(result.status, 0) << level.option << result.errors;
    sizes[level.option] = fs::file_size(archive);
    EXPECT_EQ(RunTool("/usr/bin/unzip", {"-tq", archive}, tree.path()).status, 0) << level.option;
    auto flags = RunTool("/usr/bin/env",
                         {"python3", "-c", "import sys, zipfile; print(zipfile.ZipFile(sys.argv[1]).infolist()[0].flag_bits)",
                          archive},
                         tree.path());
    EXPECT_EQ(flags.output, std::string(level.flags) + "\n") << level.option;
    auto listed = RunTool("/usr/bin/unzip", {"-Z", archive}, tree.path());
    EXPECT_NE(listed.output.find(std::string(" ") + level.method + " "), std::string::npos) << level.option << listed.output;
  }
  EXPECT_GT(sizes["-e0"], text.size());
  EXPECT_LT(sizes["-es"], text.size() / 3);
  EXPECT_LE(sizes["-en"], sizes["-es"]);
  EXPECT_LE(sizes["-EX"], sizes["-en"]);
}

// Files whose times only some fields hold: past 2038 with a part of a
// second, before 1970, and an owner and group that are not the runner's.
void MakeTimesFixture(const TempTree& tree, const std::string& dir) {
  struct Timed {
    const char* name;
    std::int64_t seconds;
    long nanos;
  };
  for (const Timed& t : {Timed{"whole.txt", 1577836800, 0}, Timed{"past2038.txt", 2190542400, 123456700},
                         Timed{"before1970.txt", -147052800, 0}}) {
    tree.WriteFile(dir + "/" + t.name, std::string(t.name) + "\n");
    timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(t.seconds), t.nanos}};
    ASSERT_EQ(utimensat(AT_FDCWD, (tree / (dir + "/" + t.name)).c_str(), times, 0), 0);
  }
  if (geteuid() == 0) {
    ASSERT_EQ(chown((tree / (dir + "/whole.txt")).c_str(), 1234, 5678), 0);
  }
}

// Info-ZIP's zip writing to a pipe stores no links (it would have to seek
// back over stored data).
void MakeFixtureWithoutLinks(const TempTree& tree, const std::string& dir) {
  MakeFixture(tree, dir);
  for (const char* link : {"link", "dangling", "dirlink"}) fs::remove(tree / (dir + "/" + link));
}

// How much of the tree a reader brings back is compared.
enum class Compare {
  kStatus,   // only the reader's status: it tests and writes nothing
  kContent,  // every path with its type, size, content and link target
  kExact,    // and modes and times (to the second; links' times aside, which some readers don't set)
};

// One writer and one reader of an archive. Both are shell lines: write runs
// in SRC and writes ../t.zip, read runs in an empty OUT beside it, with
// pkzip and pkunzip first on PATH.
struct InteropCase {
  const char* name;
  void (*fixture)(const TempTree&, const std::string&);
  std::string write;
  std::string read;
  int status;  // of read
  Compare compare;
};

const std::string kPkunzip = "pkunzip -t ../t.zip >/dev/null && pkunzip -d ../t.zip";
const std::string kPkzip = "pkzip -A -p -r ../t.zip '*.*'";
const std::string kPython = "python3 " TROVEX_ZIP_TEST_DIR "/zipfile_tool.py ";
const std::string kBsdtar = "bsdtar --format zip ";
const std::string kUnzipTest = "unzip -tqq ../t.zip";
const std::string kSevenTest = "7zz t ../t.zip";
const std::string kPythonTest = kPython + "test ../t.zip";
const std::string kBsdtarTest = "bsdtar -xOf ../t.zip >/dev/null";

const InteropCase kInteropCases[] = {
    // Archives of other tools, tested and extracted by pkunzip.
    {"InfoZip", MakeFixture, "zip -q -r -y ../t.zip .", kPkunzip, 0, Compare::kExact},
    {"InfoZipStreamed", MakeFixtureWithoutLinks, "zip -q -r - . | cat > ../t.zip", kPkunzip, 0, Compare::kExact},
    {"InfoZipTimes", MakeTimesFixture, "zip -q -r -y ../t.zip .", kPkunzip, 0, Compare::kExact},
    {"SevenZip", MakeFixture, "7zz a -tzip -snl -bd ../t.zip . >/dev/null", kPkunzip, 0, Compare::kExact},
    {"SevenZipTimes", MakeTimesFixture, "7zz a -tzip -bd ../t.zip . >/dev/null", kPkunzip, 0, Compare::kExact},
    {"SevenZipDeflate64", MakeFixture, "7zz a -tzip -mm=Deflate64 -snl -bd ../t.zip . >/dev/null",
     "pkunzip -t ../t.zip", 1, Compare::kStatus},
    {"Python", MakeFixture, kPython + "plain ../t.zip", kPkunzip, 0, Compare::kContent},
    {"PythonZip64", MakeFixture, kPython + "zip64 ../t.zip", kPkunzip, 0, Compare::kContent},
    {"PythonStreamed", MakeFixture, kPython + "stream ../t.zip", kPkunzip, 0, Compare::kContent},
    {"Bsdtar", MakeFixture, kBsdtar + "-cf ../t.zip .", kPkunzip, 0, Compare::kExact},
    {"BsdtarStored", MakeFixture, kBsdtar + "--options zip:compression=store -cf ../t.zip .", kPkunzip, 0,
     Compare::kExact},
    {"BsdtarZip64", MakeFixture, kBsdtar + "--options zip:zip64 -cf ../t.zip .", kPkunzip, 0, Compare::kExact},
    // Our archives read back by other tools.
    {"ExtractedByUnzip", MakeFixture, kPkzip, "unzip -q ../t.zip", 0, Compare::kExact},
    // 7-Zip leaves a directory's mode to the umask.
    {"ExtractedBySevenZip", MakeFixture, kPkzip, "7zz x -snl -bd ../t.zip >/dev/null", 0, Compare::kContent},
    {"ExtractedByBsdtar", MakeFixture, kPkzip, "bsdtar -xf ../t.zip", 0, Compare::kExact},
    {"ExtractedByPython", MakeFixture, kPkzip, kPython + "extract ../t.zip", 0, Compare::kContent},
    {"TestedByUnzip", MakeFixture, kPkzip, kUnzipTest, 0, Compare::kStatus},
    {"TestedBySevenZip", MakeFixture, kPkzip, kSevenTest, 0, Compare::kStatus},
    {"TestedByPython", MakeFixture, kPkzip, kPythonTest, 0, Compare::kStatus},
    {"TestedByBsdtar", MakeFixture, kPkzip, kBsdtarTest, 0, Compare::kStatus},
    {"MaximumTestedByUnzip", MakeFixture, kPkzip + " -ex", kUnzipTest, 0, Compare::kStatus},
    {"MaximumTestedBySevenZip", MakeFixture, kPkzip + " -ex", kSevenTest, 0, Compare::kStatus},
    {"MaximumTestedByPython", MakeFixture, kPkzip + " -ex", kPythonTest, 0, Compare::kStatus},
    {"MaximumTestedByBsdtar", MakeFixture, kPkzip + " -ex", kBsdtarTest, 0, Compare::kStatus},
    {"TimesTestedByUnzip", MakeTimesFixture, kPkzip, kUnzipTest, 0, Compare::kStatus},
    {"TimesTestedBySevenZip", MakeTimesFixture, kPkzip, kSevenTest, 0, Compare::kStatus},
    {"TimesTestedByPython", MakeTimesFixture, kPkzip, kPythonTest, 0, Compare::kStatus},
    {"TimesTestedByBsdtar", MakeTimesFixture, kPkzip, kBsdtarTest, 0, Compare::kStatus},
    {"TimesExtractedBySevenZip", MakeTimesFixture, kPkzip, "7zz x -bd ../t.zip >/dev/null", 0, Compare::kExact},
    // Large files: pieces and their table, and files stored at once.
    {"LargeByPkunzip", MakeLargeFixture, kPkzip, kPkunzip, 0, Compare::kExact},
    {"LargeExtractedByUnzip", MakeLargeFixture, kPkzip, "unzip -q ../t.zip", 0, Compare::kExact},
    {"LargeExtractedBySevenZip", MakeLargeFixture, kPkzip, "7zz x -bd ../t.zip >/dev/null", 0, Compare::kContent},
    {"LargeExtractedByPython", MakeLargeFixture, kPkzip, kPython + "extract ../t.zip", 0, Compare::kContent},
    {"LargeExtractedByBsdtar", MakeLargeFixture, kPkzip, "bsdtar -xf ../t.zip", 0, Compare::kExact},
    {"LargeTestedByUnzip", MakeLargeFixture, kPkzip, kUnzipTest, 0, Compare::kStatus},
    {"LargeTestedBySevenZip", MakeLargeFixture, kPkzip, kSevenTest, 0, Compare::kStatus},
    {"LargeTestedByPython", MakeLargeFixture, kPkzip, kPythonTest, 0, Compare::kStatus},
    {"LargeTestedByBsdtar", MakeLargeFixture, kPkzip, kBsdtarTest, 0, Compare::kStatus},
};

std::map<std::string, ziptest::NodeInfo> Compared(std::map<std::string, ziptest::NodeInfo> nodes, Compare compare) {
  for (auto& [path, node] : nodes) {
    if (compare == Compare::kContent) node.mode = 0;
    if (compare == Compare::kContent || node.type == 'l') node.mtime = 0;
  }
  return nodes;
}

class ZipInterop : public ::testing::TestWithParam<InteropCase> {};

TEST_P(ZipInterop, ReaderBringsBackTheTree) {
  const InteropCase& c = GetParam();
  TempTree tree;
  c.fixture(tree, "SRC");
  if (::testing::Test::HasFatalFailure()) return;
  auto before = Snapshot(tree / "SRC");
  testsupport::RunOptions withOurs;
  std::string bin = testsupport::BinPath("pkzip");
  withOurs.setEnv["PATH"] = bin.substr(0, bin.rfind('/')) + ":" + std::getenv("PATH");
  // unzip and bsdtar turn UTF-8 names into the locale's characters: without a
  // UTF-8 locale they write "d#U00efr" or refuse. Debian always has C.UTF-8.
  withOurs.setEnv["LC_ALL"] = "C.UTF-8";
  auto written = RunTool("/bin/sh", {"-c", c.write}, tree / "SRC", withOurs);
  ASSERT_EQ(written.status, 0) << c.write << "\n" << written.output << written.errors;
  tree.MakeDirectory("OUT");
  auto read = RunTool("/bin/sh", {"-c", c.read}, tree / "OUT", withOurs);
  ASSERT_EQ(read.status, c.status) << c.read << "\n" << read.output << read.errors;
  if (c.compare == Compare::kStatus) {
    EXPECT_TRUE(Snapshot(tree / "OUT").empty()) << "a test or a refusal writes nothing";
  } else {
    EXPECT_EQ(ziptest::Differences(Compared(before, c.compare), Compared(Snapshot(tree / "OUT"), c.compare)), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Tools, ZipInterop, ::testing::ValuesIn(kInteropCases),
                         [](const ::testing::TestParamInfo<InteropCase>& info) { return info.param.name; });

// Entry counts at and past the 16-bit limit of the classic end record: a
// directory entry and 65,534 files, then one file more.
TEST(ZipLimits, ZIP64EntryCounts) {
  TempTree tree;
  tree.MakeDirectory("T/d");
  for (int i = 0; i < 65534; ++i) {
    int fd = open((tree / ("T/d/" + std::to_string(i))).c_str(), O_WRONLY | O_CREAT, 0644);
    close(fd);
  }
  for (int count : {65535, 65536}) {
    SCOPED_TRACE(count);
    if (count == 65536) tree.WriteFile("T/x", "x");
    std::string archive = tree / (std::to_string(count) + ".zip");
    ASSERT_EQ(RunTool("pkzip", {"-a", "-r", "-p", archive}, tree / "T").status, 0);
    auto python = RunTool("/usr/bin/env",
                          {"python3", "-c", "import sys,zipfile;print(len(zipfile.ZipFile(sys.argv[1]).infolist()))", archive},
                          tree.path());
    EXPECT_EQ(python.output, std::to_string(count) + "\n") << python.errors;
    EXPECT_EQ(RunTool("/usr/bin/unzip", {"-tqq", archive}, tree.path()).status, 0);
    auto tested = RunTool("pkunzip", {"-t", archive}, tree.path());
    EXPECT_EQ(tested.status, 0) << tested.errors;
    EXPECT_NE(tested.output.find(std::to_string(count) + " entries tested OK"), std::string::npos);
  }
}

// A tree of many small files with long names, archived under a data limit
// (64 MB, thread stacks included) that an archiver holding each entry's
// central record, its walk record and its name twice over in memory (about
// 600 bytes a file) would not fit in, nor sixteen threads' stacks beside the
// work: the archiver starts only the threads that fit. The archive then holds
// every file.
TEST(ZipScale, ArchivingManyFilesFitsAMemoryLimit) {
  if (ZIP_TESTS_SANITIZED) GTEST_SKIP() << "the sanitizers reserve more memory than the limit allows";
  constexpr long kDataLimitKb = 64 << 10;
  constexpr int kFiles = 100000;
  TempTree tree;
  for (int i = 0; i < kFiles; ++i) {
    if (i % 1000 == 0) tree.MakeDirectory("T/directory-" + std::to_string(i / 1000));
    const std::string name = "T/directory-" + std::to_string(i / 1000) + "/file-with-a-long-name-" + std::to_string(i);
    int fd = open((tree / name).c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0) << name;
    ASSERT_EQ(write(fd, "x", 1), 1);
    close(fd);
  }
  testsupport::RunOptions limited;
  limited.shellPrefix = "ulimit -d " + std::to_string(kDataLimitKb) + ";";
  limited.setEnv["TROVEX_ZIP_THREADS"] = "16";
  auto archived = RunTool("pkzip", {"-a", "-r", "-p", "../many.zip"}, tree / "T", limited);
  ASSERT_EQ(archived.status, 0) << archived.errors.substr(0, 2000);
  auto tested = RunTool("pkunzip", {"-t", "many.zip"}, tree.path());
  EXPECT_EQ(tested.status, 0) << tested.errors.substr(0, 2000);
  EXPECT_NE(tested.output.find(std::to_string(kFiles + kFiles / 1000) + " entries tested OK"), std::string::npos);
}

}  // namespace
