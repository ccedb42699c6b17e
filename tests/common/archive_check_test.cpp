// The archive check on real archives made by Info-ZIP's zip: the erase
// script may run only when the archive holds every file it names, as the
// file still is on disk.
#include <sys/time.h>
#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>

#include "common/archive_check.h"
#include "host/dos_path.h"
#include "host/dos_quote.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"

namespace {

using testsupport::TempTree;

constexpr long long kOddTime = 1700000001;  // a DOS time can only hold an even second

void SetTime(const std::string& hostPath, long long seconds) {
  const timeval times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimes(hostPath.c_str(), times), 0) << hostPath;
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

  // names: paths below GAMES, written with the full DOS path of GAMES before them.
  void WriteScript(const std::vector<std::string>& names, const std::string& extraLine = "") const {
    std::string text =
        "Echo off\r\nCLS\r\nEcho Trovex  \u2261  Subdirectory Shrinker\r\nEcho Cleanup in Process!\r\n";
    for (const std::string& name : names) {
      const std::string dosPath = host::ToDosPath(games) + "\\" + name;
      text += "Erase " + *host::QuoteDosWord(dosPath, host::QuoteContext::kBatchFile) + "\r\n";
    }
    tree.WriteFile("SUBDEL.BAT", text + extraLine);
  }

  common::ArchiveCheck Check() const {
    return common::CheckArchive({tree / "SUBDEL.BAT", games + "/GAMES.DRS", "", host::ToDosPath(games), nullptr});
  }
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
      {"a file gone, one of another case in its place",
       [](PackedTree& t) {
         std::remove((t.games + "/A.TXT").c_str());
         t.tree.WriteFile("GAMES/a.txt", "contents of a.txt");
         SetTime(t.games + "/a.txt", PackedTree::TimeOf("A.TXT"));
       },
       false},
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

}  // namespace
