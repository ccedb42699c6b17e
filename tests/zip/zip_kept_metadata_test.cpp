// What pkzip keeps of each file beyond its bytes and mode: the exact time
// over the whole range (past 2038, past 2106, before 1970, to 100 ns), the
// owner and group, read back by 7-Zip, Info-ZIP's unzip and Python; updates
// that don't take a precise time for a change; and the one notice a run
// prints for what no archive keeps.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "tests/support/temp_tree.h"
#include "tests/zip/zip_test_tree.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempTree;
using ziptest::RunTool;

void SetTime(const std::string& path, std::int64_t seconds, long nanos) {
  timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), nanos}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path << ": " << std::strerror(errno);
}

timespec MtimeOf(const std::string& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st.st_mtim;
}

// One line per entry: "name flags=N central=ID,ID local=ID,ID" with the
// extra field ids in hex, read by Python from both headers.
std::string ExtraFieldIds(const std::string& archive) {
  const char* script =
      "import sys, zipfile, struct\n"
      "def ids(extra):\n"
      "    out, at = [], 0\n"
      "    while at + 4 <= len(extra):\n"
      "        i, n = struct.unpack('<HH', extra[at:at + 4])\n"
      "        out.append('%04x' % i)\n"
      "        at += 4 + n\n"
      "    return ','.join(out)\n"
      "f = open(sys.argv[1], 'rb')\n"
      "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
      "    f.seek(i.header_offset + 26)\n"
      "    n, m = struct.unpack('<HH', f.read(4))\n"
      "    f.seek(n, 1)\n"
      "    print(i.filename, 'flags=%d' % i.flag_bits, 'central=' + ids(i.extra), 'local=' + ids(f.read(m)))\n";
  return RunTool("/usr/bin/env", {"python3", "-c", script, archive}, ".").output;
}

// 7-Zip's listing of an entry's time, in UTC: "2039-06-01 12:00:00.1234567".
std::string SevenZipTime(const std::string& archive, const std::string& name) {
  testsupport::RunOptions utc;
  utc.setEnv["TZ"] = "UTC";
  std::string listing = RunTool("/usr/bin/env", {"7zz", "l", "-slt", archive}, ".", utc).output;
  std::size_t entry = listing.find("Path = " + name + "\n");
  std::size_t at = listing.find("Modified = ", entry);
  if (entry == std::string::npos || at == std::string::npos) return "(not listed)";
  at += 11;
  return listing.substr(at, listing.find('\n', at) - at);
}

// Each time lands in the fields that can hold it: the extended-time field
// ("UT", 5455) for whole seconds from 1970 to 2106, the NTFS field (000a)
// for parts of a second and times the other can't hold. 7-Zip reads them
// back to the 100 ns, pkunzip to the second, and an update finds every file
// unchanged.
TEST(ZipKeptTime, EveryTimeSurvivesAndUpdatesKeepIt) {
  struct Case {
    const char* name;
    std::int64_t seconds;
    long nanos;
    const char* fields;  // extra field ids, both headers
    const char* shown;   // by 7-Zip, UTC
  };
  const Case cases[] = {
      {"whole.txt", 1577836800, 0, "5455,7875", "2020-01-01 00:00:00"},
      {"fraction.txt", 1577836800, 500000000, "5455,000a,7875", "2020-01-01 00:00:00.5000000"},
      {"past2038.txt", 2190542400, 123456789, "5455,000a,7875", "2039-06-01 12:00:00.1234567"},
      {"whole2039.txt", 2190542400, 0, "5455,7875", "2039-06-01 12:00:00"},
      {"past2106.txt", 4423352767, 0, "000a,7875", "2110-03-04 05:06:07.0000000"},
      {"before1970.txt", -147052800, 0, "000a,7875", "1965-05-05 00:00:00.0000000"},
  };
  TempTree tree;
  for (const Case& c : cases) {
    tree.WriteFile(std::string("SRC/") + c.name, c.name);
    SetTime(tree / (std::string("SRC/") + c.name), c.seconds, c.nanos);
  }
  auto packed = RunTool("pkzip", {"-a", "../t.zip", "*.*"}, tree / "SRC");
  ASSERT_EQ(packed.status, 0) << packed.errors;
  const std::string ids = ExtraFieldIds(tree / "t.zip");
  tree.MakeDirectory("OUT");
  ASSERT_EQ(RunTool("pkunzip", {"-d", "../t.zip"}, tree / "OUT").status, 0);
  for (const Case& c : cases) {
    const std::string fields = c.fields;
    EXPECT_NE(ids.find(std::string(c.name) + " flags=0 central=" + fields + " local=" + fields + "\n"),
              std::string::npos)
        << c.name << "\n" << ids;
    EXPECT_EQ(SevenZipTime(tree / "t.zip", c.name), c.shown) << c.name;
    EXPECT_EQ(MtimeOf(tree / (std::string("OUT/") + c.name)).tv_sec, c.seconds) << c.name;
  }

  for (int run = 0; run < 2; ++run) {
    auto updated = RunTool("pkzip", {"-u", "../t.zip", "*.*"}, tree / "SRC");
    EXPECT_EQ(updated.status, 0) << updated.errors;
    EXPECT_EQ(updated.output.find("adding:"), std::string::npos) << "run " << run << "\n" << updated.output;
  }
  EXPECT_EQ(ExtraFieldIds(tree / "t.zip"), ids) << "the kept entries keep their fields";
}

// A file touched within the same second as its copy is newer only where
// the copy's time says so: to the 100 ns when it has a part of a second.
TEST(ZipKeptTime, UpdateComparesAtTheCopysPrecision) {
  TempTree tree;
  tree.WriteFile("SRC/fine.txt", "one");
  tree.WriteFile("SRC/whole.txt", "one");
  SetTime(tree / "SRC/fine.txt", 1700000000, 250000000);
  SetTime(tree / "SRC/whole.txt", 1700000000, 0);
  ASSERT_EQ(RunTool("pkzip", {"-a", "../t.zip", "*.*"}, tree / "SRC").status, 0);

  SetTime(tree / "SRC/fine.txt", 1700000000, 250000050);   // within the copy's 100 ns step
  SetTime(tree / "SRC/whole.txt", 1700000000, 900000000);  // within the copy's second
  auto same = RunTool("pkzip", {"-u", "../t.zip", "*.*"}, tree / "SRC");
  EXPECT_EQ(same.output.find("adding:"), std::string::npos) << same.output;

  SetTime(tree / "SRC/fine.txt", 1700000000, 250000100);
  auto newer = RunTool("pkzip", {"-u", "../t.zip", "*.*"}, tree / "SRC");
  EXPECT_NE(newer.output.find("adding: fine.txt"), std::string::npos) << newer.output;
  EXPECT_EQ(newer.output.find("adding: whole.txt"), std::string::npos) << newer.output;
}

// Archives made before (by this archiver or another) hold times before 1970
// as negative extended times under the DOS floor of 1980, and times after
// 2038 as unsigned ones beside a DOS time that says so. An update keeps
// each as it was meant, and a value the DOS time contradicts gives way to it.
TEST(ZipKeptTime, OlderArchivesTimesAreKeptByAnUpdate) {
  struct Case {
    const char* name;
    const char* stored;     // the extended time, as Python packs it
    const char* dosTime;    // Python date_time
    std::int64_t restored;  // seconds, UTC
  };
  const Case cases[] = {
      {"before1970.txt", "struct.pack('<i', -147052800)", "(1980, 1, 1, 0, 0, 0)", -147052800},
      {"past2038.txt", "struct.pack('<I', 2190542400)", "(2039, 6, 1, 12, 0, 0)", 2190542400},
      {"contradicted.txt", "struct.pack('<I', 2190542400)", "(2020, 1, 1, 0, 0, 0)", 1577836800},
  };
  std::string script =
      "import sys, struct, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
      "def add(name, stored, when):\n"
      "    i = zipfile.ZipInfo(name, when)\n"
      "    i.create_system = 3\n"
      "    i.external_attr = 0o100644 << 16\n"
      "    i.extra = struct.pack('<HHB', 0x5455, 5, 1) + stored\n"
      "    z.writestr(i, name)\n";
  for (const Case& c : cases) script += std::string("add('") + c.name + "', " + c.stored + ", " + c.dosTime + ")\n";
  TempTree tree;
  testsupport::RunOptions utc;
  utc.setEnv["TZ"] = "UTC";
  ASSERT_EQ(RunTool("/usr/bin/env", {"python3", "-c", script, tree / "t.zip"}, tree.path(), utc).status, 0);
  tree.WriteFile("SRC/new.txt", "new");
  auto updated = RunTool("pkzip", {"-u", "../t.zip", "*.*"}, tree / "SRC", utc);
  ASSERT_EQ(updated.status, 0) << updated.errors;
  ASSERT_NE(updated.output.find("3 kept"), std::string::npos) << updated.output;
  tree.MakeDirectory("OUT");
  ASSERT_EQ(RunTool("pkunzip", {"-d", "../t.zip"}, tree / "OUT", utc).status, 0);
  for (const Case& c : cases) {
    EXPECT_EQ(MtimeOf(tree / (std::string("OUT/") + c.name)).tv_sec, c.restored) << c.name;
  }
}

// The owner and group go into the "ux" field (version 1, 4-byte ids) of
// both headers, as Info-ZIP's unzip shows, and stay with an entry an update
// keeps.
TEST(ZipKeptOwner, OwnerAndGroupAreStored) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file another owner needs root";
  TempTree tree;
  tree.WriteFile("SRC/owned.txt", "owned");
  ASSERT_EQ(lchown((tree / "SRC/owned.txt").c_str(), 1234, 5678), 0);
  ASSERT_EQ(RunTool("pkzip", {"-a", "../t.zip", "*.*"}, tree / "SRC").status, 0);
  tree.WriteFile("SRC/later.txt", "later");
  ASSERT_EQ(RunTool("pkzip", {"-u", "../t.zip", "*.*"}, tree / "SRC").status, 0);

  auto shown = RunTool("/usr/bin/unzip", {"-Z", "-v", tree / "t.zip", "owned.txt"}, tree.path());
  ASSERT_EQ(shown.status, 0) << shown.errors;
  EXPECT_NE(shown.output.find("ID 0x7875 (Unix UID/GID (any size)) and 11 data bytes:\n"
                              "    01 04 d2 04 00 00 04 2e 16 00 00."),
            std::string::npos)
      << shown.output;
}

// Set up one thing no archive keeps; false when this file system can't hold it.
using MakeUnkept = bool (*)(const TempTree& tree);

bool ExtendedAttribute(const TempTree& tree) {
  return setxattr((tree / "SRC/plain.txt").c_str(), "user.note", "x", 1, 0) == 0;
}

// An access list granting user 1000 read access, in the kernel's layout.
bool AccessList(const TempTree& tree) {
  const std::uint32_t header = 2;
  struct Entry {
    std::uint16_t tag, permissions;
    std::uint32_t id;
  } entries[] = {{0x01, 6, 0xffffffff}, {0x02, 4, 1000}, {0x04, 4, 0xffffffff}, {0x10, 4, 0xffffffff},
                 {0x20, 4, 0xffffffff}};
  std::string value(reinterpret_cast<const char*>(&header), sizeof header);
  value.append(reinterpret_cast<const char*>(entries), sizeof entries);
  return setxattr((tree / "SRC/plain.txt").c_str(), "system.posix_acl_access", value.data(), value.size(), 0) == 0;
}

// Directories a restore makes come back with their set-group-ID and sticky
// bits; directories that were there before keep the mode they have (a
// shrink never removes directories, so a restore finds most of them).
TEST(ZipKeptMode, DirectoriesMadeAgainGetTheirBitsAndOthersStayAsTheyAre) {
  TempTree tree;
  tree.WriteFile("SRC/group/a.txt", "a");
  tree.WriteFile("SRC/shared/b.txt", "b");
  ASSERT_EQ(chmod((tree / "SRC/group").c_str(), 02775), 0);
  ASSERT_EQ(chmod((tree / "SRC/shared").c_str(), 01777), 0);
  ASSERT_EQ(RunTool("pkzip", {"-a", "-r", "-p", "../t.zip", "*.*"}, tree / "SRC").status, 0);
  const struct {
    const char* what;
    mode_t before;  // 0: not there
    mode_t group, shared;
  } cases[] = {
      {"made again", 0, 02775, 01777},
      {"there before", 0700, 0700, 0700},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(tree / "OUT");
    tree.MakeDirectory("OUT");
    for (const char* name : {"OUT/group", "OUT/shared"}) {
      if (c.before == 0) continue;
      ASSERT_EQ(mkdir((tree / name).c_str(), c.before), 0);
    }
    ASSERT_EQ(RunTool("pkunzip", {"-d", "../t.zip"}, tree / "OUT").status, 0);
    struct stat group {}, shared {};
    ASSERT_EQ(stat((tree / "OUT/group").c_str(), &group), 0);
    ASSERT_EQ(stat((tree / "OUT/shared").c_str(), &shared), 0);
    EXPECT_EQ(group.st_mode & 07777, c.group);
    EXPECT_EQ(shared.st_mode & 07777, c.shared);
    EXPECT_EQ(testsupport::ReadFile(tree / "OUT/group/a.txt"), "a");
  }
}

// An archive made on DOS or Windows holds no Unix modes: its files come
// back as new files are made (0666 less the umask), less the write bits
// where the read-only attribute is set, as other extractors restore them.
TEST(ZipKeptMode, TheDosReadOnlyAttributeTakesTheWriteBits) {
  TempTree tree;
  tree.WriteFile("SRC/writable.txt", "w");
  tree.WriteFile("SRC/readonly.txt", "r");
  ASSERT_EQ(chmod((tree / "SRC/readonly.txt").c_str(), 0444), 0);
  auto made = RunTool("/usr/bin/env", {"python3", TROVEX_ZIP_TEST_DIR "/zipfile_tool.py", "windows", "../t.zip"},
                      tree / "SRC");
  ASSERT_EQ(made.status, 0) << made.errors;
  tree.MakeDirectory("OUT");
  testsupport::RunOptions umask;
  umask.shellPrefix = "umask 027;";
  auto restored = RunTool("pkunzip", {"-d", "../t.zip"}, tree / "OUT", umask);
  ASSERT_EQ(restored.status, 0) << restored.errors;
  EXPECT_EQ(fs::status(tree / "OUT/writable.txt").permissions(), static_cast<fs::perms>(0640));
  EXPECT_EQ(fs::status(tree / "OUT/readonly.txt").permissions(), static_cast<fs::perms>(0440));
}

bool HardLink(const TempTree& tree) { return link((tree / "SRC/plain.txt").c_str(), (tree / "SRC/second.txt").c_str()) == 0; }

bool SetUserId(const TempTree& tree) { return chmod((tree / "SRC/plain.txt").c_str(), 04755) == 0; }

bool StickyDirectory(const TempTree& tree) { return chmod((tree / "SRC/sub").c_str(), 01777) == 0; }

// One notice line names what the tree has that the archive won't keep,
// with how many files; a tree with none of it gets no notice.
TEST(ZipUnkept, OneNoticeNamesWhatIsNotKept) {
  struct Case {
    const char* label;
    std::vector<MakeUnkept> make;
    const char* notice;  // "" for none
  };
  const Case cases[] = {
      {"nothing", {}, ""},
      {"extended attribute", {ExtendedAttribute}, "extended attributes (1 file)"},
      {"access list", {AccessList}, "access control lists (1 file)"},
      {"hard link", {HardLink}, "hard links (each name stored as a copy of its own) (2 files)"},
      {"set-user-ID", {SetUserId}, "set-user-ID, set-group-ID or sticky bits (1 file)"},
      {"sticky directory (kept: a directory's comes back)", {StickyDirectory}, ""},
      {"all at once",
       {ExtendedAttribute, HardLink, SetUserId, StickyDirectory},
       "extended attributes (2 files), hard links (each name stored as a copy of its own) (2 files), "
       "set-user-ID, set-group-ID or sticky bits (2 files)"},
  };
  for (const Case& c : cases) {
    TempTree tree;
    tree.WriteFile("SRC/plain.txt", "plain");
    tree.WriteFile("SRC/sub/other.txt", "other");
    bool made = true;
    for (MakeUnkept make : c.make) made = made && make(tree);
    if (!made) {
      std::printf("%s: not possible on this file system, left out\n", c.label);
      continue;
    }
    auto packed = RunTool("pkzip", {"-a", "-r", "-p", "../t.zip", "*.*"}, tree / "SRC");
    EXPECT_EQ(packed.status, 0) << c.label << packed.errors;
    const std::string prefix = "pkzip: not kept in the archive: ";
    std::size_t first = packed.output.find(prefix);
    if (*c.notice == '\0') {
      EXPECT_EQ(first, std::string::npos) << c.label << "\n" << packed.output;
      continue;
    }
    EXPECT_NE(packed.output.find(prefix + c.notice + "\n"), std::string::npos) << c.label << "\n" << packed.output;
    EXPECT_EQ(packed.output.find(prefix, first + 1), std::string::npos) << c.label << ": one notice\n" << packed.output;
  }
}

}  // namespace
