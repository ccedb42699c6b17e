// The archive check on real archives, made by Info-ZIP's zip or written entry
// by entry: the erase script may run only when a test extraction brings back
// every file it names, as the file still is on disk, and the archive kept
// every entry it held before the run.
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "common/archive_check.h"
#include "erase_format/erase_script_format.h"
#include "host/dos_path.h"
#include "host/unique_fd.h"
#include "tests/support/piece_table.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"

namespace {

using testsupport::TempTree;

constexpr long long kOddTime = 1700000001;  // a DOS time can only hold an even second
constexpr long long kEvenTime = 1700000000;

void SetTime(const std::string& hostPath, long long seconds) {
  const timeval times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimes(hostPath.c_str(), times), 0) << hostPath;
}

std::string DosPathBelow(const std::string& games, const std::string& name) {
  return host::ToDosPath(games) + "\\" + name;
}

// W/SUBDEL.BAT with an erase line for each of names (paths below games).
void WriteEraseScript(const TempTree& tree, const std::string& games, const std::vector<std::string>& names,
                      const std::string& extraLine = "") {
  std::string text = erase_format::HeaderText();
  for (const std::string& name : names) {
    text += *erase_format::EraseLine(DosPathBelow(games, name));
    text += erase_format::kLineEnd;
  }
  tree.WriteFile("SUBDEL.BAT", text + extraLine);
}

// The check of the script against games/GAMES.DRS (and the archive before
// the run, when named), both opened as the shrink holds them.
common::ArchiveCheck CheckScript(const std::string& script, const std::string& games, const std::string& oldArchive = "",
                                 const std::atomic<bool>* interrupted = nullptr) {
  const host::UniqueFd scriptFd(open(script.c_str(), O_RDONLY | O_CLOEXEC));
  const host::UniqueFd gamesFd(open(games.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return common::CheckArchive({scriptFd.get(), gamesFd.get(), -1, games + "/GAMES.DRS", oldArchive,
                               host::ToDosPath(games), interrupted});
}

// The check of W/SUBDEL.BAT.
common::ArchiveCheck CheckTree(const TempTree& tree, const std::string& games, const std::string& oldArchive = "",
                               const std::atomic<bool>* interrupted = nullptr) {
  return CheckScript(tree / "SUBDEL.BAT", games, oldArchive, interrupted);
}

// W/GAMES with a few files (names that need quoting among them) and a link
// to one of them, packed into W/GAMES/GAMES.DRS, and the erase script
// W/SUBDEL.BAT naming them.
struct PackedTree {
  TempTree tree;
  std::string games = tree / "GAMES";
  std::vector<std::string> files = {"A.TXT", "SUB/B.DAT", "MY FILE.TXT", "100%.TXT"};

  explicit PackedTree(bool extendedTimes) {
    for (const std::string& file : files) {
      tree.WriteFile("GAMES/" + file, "contents of " + file);
      SetTime(games + "/" + file, TimeOf(file));
    }
    EXPECT_EQ(symlink("A.TXT", (games + "/LINK").c_str()), 0);
    std::vector<std::string> zip = {"/usr/bin/zip", "-q", "-r", "-y"};  // -y: links as links
    if (!extendedTimes) zip.push_back("-X");  // DOS times only
    zip.insert(zip.end(), {"GAMES.DRS", "."});
    testsupport::RunOptions options;
    options.directory = games;
    EXPECT_EQ(testsupport::RunProgram(zip, options).status, 0);
    std::vector<std::string> names = files;
    names.push_back("LINK");
    WriteScript(names);
  }

  static long long TimeOf(const std::string& file) { return kOddTime + 2 * static_cast<long long>(file.size()); }

  void WriteScript(const std::vector<std::string>& names, const std::string& extraLine = "") const {
    WriteEraseScript(tree, games, names, extraLine);
  }

  common::ArchiveCheck Check() const { return CheckTree(tree, games); }
};

struct CheckCase {
  const char* what;
  std::function<void(PackedTree&)> change;  // what happens between packing and the check
  bool passes;
};

TEST(CheckArchiveCoversScript, ErasesOnlyWhatTheArchiveHolds) {
  const CheckCase cases[] = {
      {"unchanged tree", [](PackedTree&) {}, true},
      {"a file gone since packing", [](PackedTree& t) { std::remove((t.games + "/A.TXT").c_str()); }, true},
      {"a file grew since packing",
       [](PackedTree& t) {
         t.tree.WriteFile("GAMES/SUB/B.DAT", "contents of SUB/B.DAT and more");
         SetTime(t.games + "/SUB/B.DAT", kOddTime + 18);
       },
       false},
      {"a file changed time, same size", [](PackedTree& t) { SetTime(t.games + "/A.TXT", kOddTime + 100); },
       false},
      {"content changed, size and time kept",
       [](PackedTree& t) {
         t.tree.WriteFile("GAMES/A.TXT", "CONTENTS OF A.TXT");
         SetTime(t.games + "/A.TXT", PackedTree::TimeOf("A.TXT"));
       },
       false},
      {"a directory replaced by a link to its copy",
       [](PackedTree& t) {
         std::rename((t.games + "/SUB").c_str(), (t.games + "/SUB.OLD").c_str());
         ASSERT_EQ(symlink("SUB.OLD", (t.games + "/SUB").c_str()), 0);
       },
       false},
      // Names are exact: nothing is left to erase under A.TXT, and a.txt is
      // no line's, so the erase never takes it for A.TXT.
      {"a file gone, one of another case in its place",
       [](PackedTree& t) {
         std::remove((t.games + "/A.TXT").c_str());
         t.tree.WriteFile("GAMES/a.txt", "contents of a.txt");
         SetTime(t.games + "/a.txt", PackedTree::TimeOf("A.TXT"));
       },
       true},
      {"a link pointed elsewhere",
       [](PackedTree& t) {
         std::remove((t.games + "/LINK").c_str());
         ASSERT_EQ(symlink("B.TXT", (t.games + "/LINK").c_str()), 0);
       },
       false},
      {"a file made since packing is in the script",
       [](PackedTree& t) {
         t.tree.WriteFile("GAMES/NEW.TXT", "new");
         t.WriteScript({"A.TXT", "NEW.TXT"});
       },
       false},
      {"an erase line outside the subdirectory",
       [](PackedTree& t) {
         t.tree.WriteFile("OTHER.TXT", "x");
         t.WriteScript({"A.TXT"}, "Erase " + host::ToDosPath(t.tree / "OTHER.TXT") + "\r\n");
       },
       false},
      {"a line that is no erase line", [](PackedTree& t) { t.WriteScript({"A.TXT"}, "DEL *.*\r\n"); }, false},
      {"the archive is no archive", [](PackedTree& t) { t.tree.WriteFile("GAMES/GAMES.DRS", "not a zip"); },
       false},
      {"no archive", [](PackedTree& t) { std::remove((t.games + "/GAMES.DRS").c_str()); }, false},
      {"the archive is a FIFO: refused without waiting for a writer",
       [](PackedTree& t) {
         std::remove((t.games + "/GAMES.DRS").c_str());
         ASSERT_EQ(mkfifo((t.games + "/GAMES.DRS").c_str(), 0644), 0);
       },
       false},
      {"no script", [](PackedTree& t) { std::remove((t.tree / "SUBDEL.BAT").c_str()); }, false},
  };
  for (bool extendedTimes : {false, true}) {
    for (const CheckCase& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (extendedTimes ? ", extended times" : ", DOS times"));
      PackedTree tree(extendedTimes);
      c.change(tree);
      common::ArchiveCheck check = tree.Check();
      EXPECT_EQ(check.passed, c.passes) << check.reason;
    }
  }
}

// An archive written entry by entry (Python's zipfile, stored, made on
// Unix), so names and data can be what no honest archiver writes.
struct Entry {
  std::string name;
  std::string data;
  std::string kind = "file";  // "file", "dir" or "link" (data: the target)
  long long mtime = kEvenTime;
  std::optional<std::string> lie = std::nullopt;  // written over the data after its headers: a lying archiver
  std::optional<int> declaredMethod = std::nullopt;  // declared in both headers over the data stored
  int flags = 0;                                      // flag bits set in both headers
  std::string method = "deflate";                     // or "bzip2", "lzma"
};

std::string JsonText(const std::string& text) {
  std::string quoted = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      quoted += escaped;
    } else {
      quoted += static_cast<char>(c);
    }
  }
  return quoted + "\"";
}

void WriteArchive(const std::string& hostPath, const std::vector<Entry>& entries) {
  std::string json = "[";
  for (const Entry& e : entries) {
    json += std::string(json.size() > 1 ? "," : "") + "{\"name\":" + JsonText(e.name) + ",\"data\":" +
            JsonText(e.data) + ",\"kind\":" + JsonText(e.kind) + ",\"mtime\":" + std::to_string(e.mtime) +
            (e.lie ? ",\"lie\":" + JsonText(*e.lie) : "") +
            (e.declaredMethod ? ",\"declared_method\":" + std::to_string(*e.declaredMethod) : "") +
            ",\"flags\":" + std::to_string(e.flags) + ",\"method\":" + JsonText(e.method) + "}";
  }
  testsupport::RunOptions options;
  options.standardInput = json + "]";
  const auto result = testsupport::RunProgram(
      {"/usr/bin/python3", TROVEX_COMMON_TEST_DIR "/write_check_archive.py", hostPath}, options);
  ASSERT_EQ(result.status, 0) << result.errors;
}

// W/GAMES with files written as asked, its archive written entry by entry,
// and the erase script.
struct HandMadeTree {
  TempTree tree;
  std::string games = tree / "GAMES";

  HandMadeTree() { tree.MakeDirectory("GAMES"); }

  void File(const std::string& name, const std::string& content, long long mtime = kEvenTime) const {
    tree.WriteFile("GAMES/" + name, content);
    SetTime(games + "/" + name, mtime);
  }
  common::ArchiveCheck Check(const std::string& oldArchive = "", const std::atomic<bool>* interrupted = nullptr) const {
    return CheckTree(tree, games, oldArchive, interrupted);
  }
};

void ExpectFirstFailure(const common::ArchiveCheck& check, common::CheckProblem problem, const std::string& name) {
  EXPECT_FALSE(check.passed);
  ASSERT_FALSE(check.failures.empty()) << check.reason;
  EXPECT_EQ(check.failures[0].problem, problem) << check.reason;
  EXPECT_EQ(check.failures[0].name, name);
  EXPECT_EQ(check.reason, name + ": " + common::FailureText(check.failures[0]));
}

struct ArchiveCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> files;  // on disk below GAMES, each with an erase line
  std::vector<Entry> entries;
  std::optional<common::CheckProblem> problem;  // none: the check passes
  std::string named;  // the first failure's name: an erase line's path below GAMES, or (with '=') as it is
};

TEST(CheckArchiveExtracts, EachEraseLineComesBackByteForByteUnderItsName) {
  using P = common::CheckProblem;
  const ArchiveCase cases[] = {
      {"an honest archive", {{"A.TXT", "hello"}, {"SUB/B.TXT", "b"}},
       {{"SUB/", "", "dir"}, {"A.TXT", "hello"}, {"SUB/B.TXT", "b"}}, std::nullopt, ""},
      {"correct headers over wrong data", {{"A.TXT", "hello"}}, {{"A.TXT", "hello", "file", kEvenTime, "HELLO"}},
       P::kDataDoesNotDecode, "A.TXT"},
      {"./a.txt and a.txt", {{"a.txt", "x"}}, {{"./a.txt", "x"}, {"a.txt", "x"}}, P::kNameRefused,
       "=./a.txt and a.txt"},
      {"sub\\b.txt and sub/b.txt", {{"sub/b.txt", "x"}}, {{"sub\\b.txt", "x"}, {"sub/b.txt", "x"}}, P::kNameRefused,
       "=sub\\b.txt and sub/b.txt"},
      {"sub//x and sub/x", {{"sub/x", "x"}}, {{"sub//x", "x"}, {"sub/x", "x"}}, P::kNameRefused,
       "=sub//x and sub/x"},
      {"a link ./sub beside a directory sub/", {{"sub/x", "x"}},
       {{"sub/", "", "dir"}, {"sub/x", "x"}, {"./sub", "elsewhere", "link"}}, P::kNameRefused, "=sub/ and ./sub"},
      {"only under a drive letter", {{"notes", "x"}}, {{"C:notes", "x"}}, P::kNameRefused, "notes"},
      {"only under an absolute name", {{"x.txt", "x"}}, {{"/x.txt", "x"}}, P::kNameRefused, "x.txt"},
      {"only under a name climbing out", {{"x.txt", "x"}}, {{"../x.txt", "x"}}, P::kNameRefused, "x.txt"},
      {"below a link of the archive", {{"L/f.txt", "x"}}, {{"L", "elsewhere", "link"}, {"L/f.txt", "x"}},
       P::kNameRefused, "L/f.txt"},
      {"older on disk than its archived copy", {{"A.TXT", "x"}}, {{"A.TXT", "x", "file", kEvenTime + 100}},
       P::kOlderThanArchived, "A.TXT"},
      {"a directory on disk, a file in the archive", {{"D/inside", "x"}, {"D", ""}}, {{"D/inside", "x"}, {"D", ""}},
       P::kNameChangedKind, "D"},
      // The DOS view takes names that differ only in case for one, and so
      // does the update, which keeps the archive's spelling.
      {"a name in the archive's case", {{"sub/readme.txt", "r"}}, {{"SUB/README.TXT", "r"}}, std::nullopt, ""},
      {"the exact name wins over another case", {{"readme.txt", "mine"}},
       {{"README.TXT", "other"}, {"readme.txt", "mine"}}, std::nullopt, ""},
      {"one entry for two names", {{"Readme.txt", "r"}, {"readme.txt", "r"}}, {{"README.TXT", "r"}},
       P::kNotInArchive, "Readme.txt"},
  };
  for (const ArchiveCase& c : cases) {
    SCOPED_TRACE(c.what);
    HandMadeTree tree;
    std::vector<std::string> lines;
    for (const auto& [name, content] : c.files) {
      lines.push_back(name);
      if (name == "D") continue;  // the directory made by the file below it
      tree.File(name, content);
    }
    WriteEraseScript(tree.tree, tree.games, lines);
    WriteArchive(tree.games + "/GAMES.DRS", c.entries);
    const common::ArchiveCheck check = tree.Check();
    if (!c.problem) {
      EXPECT_TRUE(check.passed) << check.reason;
      EXPECT_TRUE(check.failures.empty());
      continue;
    }
    ExpectFirstFailure(check, *c.problem,
                       c.named.starts_with('=') ? c.named.substr(1) : DosPathBelow(tree.games, c.named));
  }
}

TEST(CheckArchiveExtracts, AMethodNotDecodedIsNamed) {
  for (const auto& [method, named] : {std::pair("bzip2", "bzip2"), std::pair("lzma", "LZMA")}) {
    SCOPED_TRACE(method);
    HandMadeTree tree;
    tree.File("A.TXT", "hello");
    WriteEraseScript(tree.tree, tree.games, {"A.TXT"});
    WriteArchive(tree.games + "/GAMES.DRS", {{"A.TXT", "hello", "file", kEvenTime, std::nullopt, std::nullopt, 0, method}});
    const common::ArchiveCheck check = tree.Check();
    ExpectFirstFailure(check, common::CheckProblem::kDataDoesNotDecode, DosPathBelow(tree.games, "A.TXT"));
    EXPECT_EQ(check.reason, DosPathBelow(tree.games, "A.TXT") + ": " + named + " compression is not supported");
  }
}

// Large files packed by pkzip are decoded on the workers, a deflated one
// piece by piece through its piece table. The table is only a hint: one that
// lies never lets a changed file pass, nor fails one that is as packed.
TEST(CheckArchiveExtracts, LargeEntriesAreCheckedWhateverTheirPieceTableSays) {
  std::string text;
  for (std::uint64_t i = 0; text.size() < (10u << 20); ++i) text += "row " + std::to_string(i * 7919 % 100003) + "\n";
  std::string random(6u << 20, '\0');
  std::uint64_t state = 88172645463325252u;
  for (char& byte : random) byte = static_cast<char>((state ^= state << 13, state ^= state >> 7, state ^= state << 17));
  const struct {
    const char* what;
    bool lie;      // the table's second start a byte early
    bool change;   // a byte of the text changed after packing, size and time kept
  } cases[] = {
      {"the table as written", false, false},
      {"a lying table", true, false},
      {"a changed file", false, true},
      {"a lying table and a changed file", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HandMadeTree tree;
    tree.File("BIG.TXT", text);
    tree.File("RANDOM.BIN", random);
    tree.File("SMALL.TXT", "small");
    testsupport::RunOptions options;
    options.directory = tree.games;
    ASSERT_EQ(testsupport::RunProgram({testsupport::BinPath("pkzip"), "-a", "GAMES.DRS", "*.*"}, options).status, 0);
    std::string archive = testsupport::ReadFile(tree.games + "/GAMES.DRS");
    std::optional<testsupport::FoundPieceTable> table = testsupport::FindPieceTable(archive);
    ASSERT_TRUE(table && table->starts.size() == 3);
    if (c.lie) {
      table->starts[1].compressed -= 1;
      testsupport::WritePieceTable(archive, *table);
      tree.tree.WriteFile("GAMES/GAMES.DRS", archive);
    }
    if (c.change) {
      std::string changed = text;
      changed[9u << 20] ^= 1;
      tree.File("BIG.TXT", changed);
    }
    WriteEraseScript(tree.tree, tree.games, {"BIG.TXT", "RANDOM.BIN", "SMALL.TXT"});
    const common::ArchiveCheck check = tree.Check();
    if (c.change) {
      ExpectFirstFailure(check, common::CheckProblem::kChangedSincePacked, DosPathBelow(tree.games, "BIG.TXT"));
    } else {
      EXPECT_TRUE(check.passed) << check.reason;
    }
  }
}

TEST(CheckArchiveExtracts, AFileThatBecameALinkChangedKind) {
  HandMadeTree tree;
  ASSERT_EQ(symlink("elsewhere", (tree.games + "/A.TXT").c_str()), 0);
  WriteEraseScript(tree.tree, tree.games, {"A.TXT"});
  WriteArchive(tree.games + "/GAMES.DRS", {{"A.TXT", "elsewhere"}});
  ExpectFirstFailure(tree.Check(), common::CheckProblem::kNameChangedKind, DosPathBelow(tree.games, "A.TXT"));
}

struct UpdateCase {
  const char* what;
  std::vector<Entry> before;  // beside A.TXT, which both archives hold
  std::vector<Entry> after;
  std::optional<common::CheckProblem> problem;
  std::string named;
};

// An entry kept from the archive before the run is its bytes, copied
// whole; where it is not, it must decode in both archives to the same
// content. One of a method the check does not decode (imploded, 6) that
// lost its flags on the way reads as it did nowhere: refused.
TEST(CheckArchiveExtracts, EveryEntryOfTheArchiveBeforeTheRunStays) {
  using P = common::CheckProblem;
  constexpr int kImploded = 6;
  constexpr int kImplodeOptions = 6;  // flag bits 1 and 2: window size and trees
  const Entry imploded{"OLD.IMP", "imploded bytes", "file", kEvenTime, std::nullopt, kImploded, kImplodeOptions};
  Entry lostFlags = imploded;
  lostFlags.flags = 0;
  const Entry deflated{"OLD.TXT", "deflated text"};
  Entry otherFlags = deflated;
  otherFlags.flags = 2;  // another deflate option: other header bytes, the same content
  const UpdateCase cases[] = {
      {"copied whole", {imploded, deflated}, {imploded, deflated}, std::nullopt, ""},
      {"copied whole to another offset", {imploded}, {{"NEW.TXT", "a new file first"}, imploded}, std::nullopt, ""},
      {"an imploded entry that lost its flags", {imploded}, {lostFlags}, P::kKeptEntryChanged, "OLD.IMP"},
      {"a deflated entry in other headers, the same content", {deflated}, {otherFlags}, std::nullopt, ""},
      {"an entry dropped", {{"B.TXT", "b"}}, {}, P::kDroppedEntry, "B.TXT"},
      {"a file became a directory", {{"B", "b"}}, {{"B/", "", "dir"}}, P::kNameChangedKind, "B"},
      {"other content, not newer", {{"B.TXT", "old"}}, {{"B.TXT", "new!"}}, P::kDroppedEntry, "B.TXT"},
      {"other content, newer", {{"B.TXT", "old"}}, {{"B.TXT", "new!", "file", kEvenTime + 10}}, std::nullopt, ""},
      {"the same entry under another spelling", {{"./SUB//B.TXT", "b"}}, {{"SUB/B.TXT", "b"}}, std::nullopt, ""},
      {"a directory stays a directory, time aside", {{"S/", "", "dir", kEvenTime + 50}}, {{"S/", "", "dir"}},
       std::nullopt, ""},
  };
  for (const UpdateCase& c : cases) {
    SCOPED_TRACE(c.what);
    HandMadeTree tree;
    tree.File("A.TXT", "a");
    WriteEraseScript(tree.tree, tree.games, {"A.TXT"});
    const Entry kept{"A.TXT", "a"};
    std::vector<Entry> before = c.before;
    std::vector<Entry> after = c.after;
    before.push_back(kept);
    after.push_back(kept);
    WriteArchive(tree.tree / "OLD.DRS", before);
    WriteArchive(tree.games + "/GAMES.DRS", after);
    const common::ArchiveCheck check = tree.Check(tree.tree / "OLD.DRS");
    if (c.problem) {
      ExpectFirstFailure(check, *c.problem, c.named);
    } else {
      EXPECT_TRUE(check.passed) << check.reason;
    }
  }
}

// An archive before the run that is one part of a split set can't be
// compared with: the check says which, and fails.
TEST(CheckArchiveExtracts, AnOldArchiveThatIsOnePartOfASplitSetIsNamed) {
  HandMadeTree tree;
  tree.File("A.TXT", "a");
  WriteEraseScript(tree.tree, tree.games, {"A.TXT"});
  WriteArchive(tree.games + "/GAMES.DRS", {{"A.TXT", "a"}});
  WriteArchive(tree.tree / "OLD.DRS", {{"A.TXT", "a"}});
  std::string old = testsupport::ReadFile(tree.tree / "OLD.DRS");
  old.replace(old.size() - 18, 4, std::string("\x01\x00\x01\x00", 4));  // the end record's part numbers
  tree.tree.WriteFile("OLD.DRS", old);
  const common::ArchiveCheck check = tree.Check(tree.tree / "OLD.DRS");
  ExpectFirstFailure(check, common::CheckProblem::kUnreadable, tree.tree / "OLD.DRS");
  EXPECT_NE(check.reason.find("one part of a split archive (part 2 of 2)"), std::string::npos) << check.reason;
}

// An archiver that rewrote an archive without the bytes outside its entries
// (a self-extractor's stub) lost them: the check fails, naming how many.
// One that kept them passes.
TEST(CheckArchiveExtracts, BytesOutsideTheOldArchivesEntriesMustStay) {
  const std::string stub(700, '\x90');
  for (const bool kept : {false, true}) {
    SCOPED_TRACE(kept ? "the stub kept" : "the stub dropped");
    HandMadeTree tree;
    tree.File("A.TXT", "a");
    WriteEraseScript(tree.tree, tree.games, {"A.TXT"});
    WriteArchive(tree.games + "/GAMES.DRS", {{"A.TXT", "a"}});
    WriteArchive(tree.tree / "OLD.DRS", {{"A.TXT", "a"}});
    tree.tree.WriteFile("OLD.DRS", stub + testsupport::ReadFile(tree.tree / "OLD.DRS"));
    if (kept) tree.tree.WriteFile("GAMES/GAMES.DRS", stub + testsupport::ReadFile(tree.games + "/GAMES.DRS"));
    const common::ArchiveCheck check = tree.Check(tree.tree / "OLD.DRS");
    if (kept) {
      EXPECT_TRUE(check.passed) << check.reason;
      continue;
    }
    ExpectFirstFailure(check, common::CheckProblem::kDroppedEntry, tree.tree / "OLD.DRS");
    EXPECT_NE(check.reason.find("700 bytes outside its entries"), std::string::npos) << check.reason;
  }
}

// More erase lines than one block of work holds, the mismatches near the
// end: they are found, and the first few are shown in script order.
TEST(CheckArchiveExtracts, LateMismatchesOfALongScriptAreShownInScriptOrder) {
  HandMadeTree tree;
  std::vector<std::string> lines;
  std::vector<Entry> entries;
  for (int i = 0; i < 700; ++i) {
    const std::string name = "D" + std::to_string(i / 100) + "/F" + std::to_string(i) + ".TXT";
    tree.File(name, "file " + std::to_string(i));
    lines.push_back(name);
    entries.push_back({name, "file " + std::to_string(i)});
  }
  std::vector<std::string> changed;
  for (int i : {698, 650, 699, 661, 672, 690, 687}) {
    const std::string name = lines[static_cast<std::size_t>(i)];
    tree.File(name, "FILE " + std::to_string(i));  // same size and time
    changed.push_back(name);
  }
  std::sort(changed.begin(), changed.end(), [&](const std::string& a, const std::string& b) {
    return std::find(lines.begin(), lines.end(), a) < std::find(lines.begin(), lines.end(), b);
  });
  WriteEraseScript(tree.tree, tree.games, lines);
  WriteArchive(tree.games + "/GAMES.DRS", entries);
  const common::ArchiveCheck check = tree.Check();
  EXPECT_FALSE(check.passed);
  ASSERT_EQ(check.failures.size(), common::kShownFailures) << check.reason;
  for (std::size_t i = 0; i < common::kShownFailures; ++i) {
    EXPECT_EQ(check.failures[i].name, DosPathBelow(tree.games, changed[i]));
    EXPECT_EQ(check.failures[i].problem, common::CheckProblem::kChangedSincePacked);
  }
}

TEST(CheckArchiveRun, StartsBeforeAnyFileIsLookedAt) {
  HandMadeTree tree;
  tree.File("A.TXT", "a");
  WriteEraseScript(tree.tree, tree.games, {"A.TXT"});
  WriteArchive(tree.games + "/GAMES.DRS", {{"A.TXT", "a"}});
  timespec before{};
  clock_gettime(CLOCK_REALTIME_COARSE, &before);
  const common::ArchiveCheck check = tree.Check();
  EXPECT_TRUE(check.passed) << check.reason;
  EXPECT_GE(std::pair(check.moment.tv_sec, check.moment.tv_nsec), std::pair(before.tv_sec, before.tv_nsec));
  // A file changed from now on has a change time at or after the start.
  tree.File("A.TXT", "b");
  struct stat status {};
  ASSERT_EQ(stat((tree.games + "/A.TXT").c_str(), &status), 0);
  EXPECT_GE(std::pair(status.st_ctim.tv_sec, status.st_ctim.tv_nsec),
            std::pair(check.moment.tv_sec, check.moment.tv_nsec));
}

TEST(CheckArchiveRun, AnInterruptBeforeTheCheckFailsIt) {
  HandMadeTree tree;
  tree.File("A.TXT", "a");
  WriteEraseScript(tree.tree, tree.games, {"A.TXT"});
  WriteArchive(tree.games + "/GAMES.DRS", {{"A.TXT", "a"}});
  const std::atomic<bool> interrupted{true};
  const common::ArchiveCheck check = tree.Check("", &interrupted);
  ExpectFirstFailure(check, common::CheckProblem::kInterrupted, host::ToDosPath(tree.games));
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

constexpr const char* kLimitedCheckVariable = "TROVEX_LIMITED_CHECK";

// In the test program started again: the check of the tree whose W and
// GAMES the variable names, with the address space allowed to grow by only
// the margin it names and no thread able to start (the default stack is
// larger than that). Large blocks come from the system at once, so they
// count against the limit. Ends the process: 0 passed, 1 + the first
// problem, 100 failed with none listed.
[[noreturn]] void RunLimitedCheck(const std::string& request) {
  std::istringstream fields(request);
  std::string tree;
  std::string games;
  std::size_t margin = 0;
  if (!std::getline(fields, tree) || !std::getline(fields, games) || !(fields >> margin)) _exit(101);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, std::size_t{1} << 30);
  pthread_setattr_default_np(&attributes);
  mallopt(M_MMAP_THRESHOLD, 128 << 10);
  long pages = 0;
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr || std::fscanf(statm, "%ld", &pages) != 1) _exit(102);
  std::fclose(statm);
  const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + margin;
  const rlimit address{limit, limit};
  if (setrlimit(RLIMIT_AS, &address) != 0) _exit(103);
  const common::ArchiveCheck check = CheckScript(tree + "/SUBDEL.BAT", games);
  if (check.passed) _exit(0);
  _exit(check.failures.empty() ? 100 : 1 + static_cast<int>(check.failures[0].problem));
}

// The exit status of the check in a fresh copy of this test program (whose
// memory holds nothing the tests before freed), see RunLimitedCheck.
int CheckInLimitedProcess(const HandMadeTree& tree, std::size_t margin) {
  testsupport::RunOptions options;
  options.setEnv[kLimitedCheckVariable] = tree.tree.path() + "\n" + tree.games + "\n" + std::to_string(margin);
  const std::string self = std::filesystem::read_symlink("/proc/self/exe");
  const std::string filter = "--gtest_filter=" + std::string(testing::UnitTest::GetInstance()->current_test_suite()->name()) +
                             "." + testing::UnitTest::GetInstance()->current_test_info()->name();
  return testsupport::RunProgram({self, filter}, options).status;
}

TEST(CheckArchiveRun, MemoryRunningShortFailsTheCheckAndNoThreadIsNeeded) {
  if (const char* request = std::getenv(kLimitedCheckVariable)) RunLimitedCheck(request);
  if (kAddressSanitizer) GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
  HandMadeTree tree;
  std::string content(3 << 19, '\0');  // 1.5 MiB that does not compress
  std::uint32_t state = 12345;
  for (char& c : content) c = static_cast<char>((state = state * 1103515245 + 12345) >> 24);
  tree.File("BIG.BIN", content);
  tree.File("A.TXT", "a");
  WriteEraseScript(tree.tree, tree.games, {"BIG.BIN", "A.TXT"});
  WriteArchive(tree.games + "/GAMES.DRS", {{"A.TXT", "a"}});
  testsupport::RunOptions inGames;
  inGames.directory = tree.games;
  ASSERT_EQ(testsupport::RunProgram({"/usr/bin/zip", "-q", "-0", "GAMES.DRS", "BIG.BIN"}, inGames).status, 0);
  EXPECT_EQ(CheckInLimitedProcess(tree, 1 << 20), 1 + static_cast<int>(common::CheckProblem::kOutOfMemory));
  EXPECT_EQ(CheckInLimitedProcess(tree, 24 << 20), 0) << "with room for the work but none for a thread";
}

}  // namespace
