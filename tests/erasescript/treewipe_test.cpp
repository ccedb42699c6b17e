// treewipe on fixture trees: the exact script bytes, the walk order, the
// standard error lines, failures of its outputs, and very deep trees.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <set>

#include "erase_format/erase_script_format.h"
#include "erasescript/erase_script.h"
#include "tests/erasescript/script_checks.h"
#include "host/dos_path.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"

namespace {

using scriptchecks::ErasedPath;
using scriptchecks::kHeader;
using scriptchecks::RunTreewipe;
using scriptchecks::ScriptLines;
using scriptchecks::TreeCase;
using scriptchecks::TreewipeOnTree;
using testsupport::RunProgram;
using testsupport::RunResult;
using testsupport::TempTree;

// The content goes in before the mode changes, since an ordinary user can't open a 0444 file for
// writing. A failed ASSERT returns from this helper alone, and the calling lambda runs on.
void WriteReadOnly(const TempTree& tree, const std::string& name) {
  tree.WriteFile(name, "r");
  ASSERT_EQ(chmod((tree / name).c_str(), 0444), 0);
}

// The target is stored as text and never looked up, so this can also make a link to something that
// doesn't exist.
void Link(const std::string& target, const std::string& link) { ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0); }

// Each entry gives the name, tree builder, command words, header flag and expected lines, then
// optionally the subdirectory to start in. The lines form a set, so their order in the table means
// nothing.
const TreeCase kTreeCases[] = {
    {"ArchivesKeptInAnyCase",
     [](const TempTree& t) {
       // Only a final ".DRS" keeps a file from being listed, in upper, lower or mixed case. "DRS"
       // has no dot and "F.DRS.TXT" ends otherwise, so both get lines, while SUB holds nothing but
       // a kept file and adds none.
       for (const char* name : {"A.DRS", "b.drs", "C.DrS", "D.DRSX", "E.DR", "F.DRS.TXT", "DRS", "G.XDRS", "SUB/H.drs"}) {
         t.WriteFile(name, "x");
       }
     },
     {},
     true,
     {"Erase {T}\\E.DR", "Erase {T}\\F.DRS.TXT", "Erase {T}\\DRS", "Erase {T}\\G.XDRS"}},
    {"HiddenAndReadOnlyFilesButNoHiddenDirectory",
     [](const TempTree& t) {
       // A leading dot is what hides a name here. It doesn't spare a file, even in SUB, but it
       // closes a directory with everything below it, hence the second file two levels down.
       t.WriteFile(".hidden", "h");
       WriteReadOnly(t, "RO.TXT");
       t.WriteFile("SUB/.h2", "h");
       t.WriteFile(".hdir/NOT.TXT", "n");
       t.WriteFile(".hdir/deeper/NOT.TXT", "n");
     },
     {},
     true,
     {"Erase {T}\\.hidden", "Erase {T}\\RO.TXT", "Erase {T}\\SUB\\.h2"}},
    {"LinksAreErasedNeverFollowed",
     [](const TempTree& t) {
       t.WriteFile("out/KEEP.TXT", "k");
       t.WriteFile("in/FILE.TXT", "f");
       // The targets lie outside "in", where the run starts, so a line for KEEP.TXT could only
       // come from following a link.
       Link(t / "out", t / "in/dirlink");
       Link(t / "out/KEEP.TXT", t / "in/filelink");
       Link(t / "missing", t / "in/dangling");
     },
     {},
     true,
     {"Erase {T}\\in\\FILE.TXT", "Erase {T}\\in\\dirlink", "Erase {T}\\in\\filelink", "Erase {T}\\in\\dangling"},
     "in"},
    {"NamesAnInterpreterCouldMisread",
     [](const TempTree& t) {
       // Quotes enclose the whole path, so the space in "my dir" quotes the line of the plain name
       // f.txt too. Percent signs are doubled as well: "50%.txt" becomes "50%%.txt".
       for (const char* name : {"a b.txt", "x*y", "50%.txt", "%1", "(p)", "semi;colon", "amp&er", "my dir/f.txt"}) {
         t.WriteFile(name, "n");
       }
     },
     {},
     true,
     {"Erase \"{T}\\a b.txt\"", "Erase \"{T}\\x*y\"", "Erase \"{T}\\50%%.txt\"", "Erase \"{T}\\%%1\"",
      "Erase \"{T}\\(p)\"", "Erase \"{T}\\semi;colon\"", "Erase \"{T}\\amp&er\"", "Erase \"{T}\\my dir\\f.txt\""}},
    {"NamesThatCannotBeWrittenGetNoLine",
     [](const TempTree& t) {
       // An unwritable directory name also silences the files below it, as with "a:/f", whose file
       // name is fine. In "ok/b:" the directory is fine and the file name is refused.
       for (const char* name : {"say\"hi", "new\nline", "cr\rname", "back\\slash", "ok.txt", "bad\"dir/in.txt",
                                "C:notes", "a:/f", "ok/b:"}) {
         t.WriteFile(name, "n");
       }
       // The name is plain, so the absence of a line for it comes from its being a pipe and not a
       // regular file.
       ASSERT_EQ(mkfifo((t / "fifo").c_str(), 0644), 0);
     },
     {},
     true,
     {"Erase {T}\\ok.txt"}},
};

INSTANTIATE_TEST_SUITE_P(Trees, TreewipeOnTree, ::testing::ValuesIn(kTreeCases),
                         scriptchecks::CaseName);

TEST(Treewipe, ScriptRedirectedIntoTheTreeListsItself) {
  TempTree tree;
  // The shell creates SUBDEL.BAT before the program starts, so the walk finds it like any other
  // file.
  RunResult result = RunTreewipe(tree.path(), {}, "exec >SUBDEL.BAT;");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(testsupport::ReadFile(tree / "SUBDEL.BAT"), kHeader + "Erase " + host::ToDosPath(tree.path()) + "\\SUBDEL.BAT\r\n");
}

// A closed standard error is filled before anything is opened, so the
// script is the normal one; one open for reading only can't be written.
TEST(Treewipe, StandardErrorClosedOrUnwritable) {
  TempTree tree;
  tree.WriteFile("A.TXT", "a");
  const std::string normal = kHeader + "Erase " + host::ToDosPath(tree.path()) + "\\A.TXT\r\n";
  // In the second case the message arrives on standard output in place of the script, without even
  // the header.
  const struct {
    const char* prefix;
    int status;
    std::string output;
  } cases[] = {
      {"exec 2>&-;", 0, normal},
      {"exec 2</dev/null;", 1, "Error opening StdErr\r\n"},
  };
  for (const auto& c : cases) {
    RunResult result = RunTreewipe(tree.path(), {}, c.prefix);
    EXPECT_EQ(result.status, c.status) << c.prefix;
    EXPECT_EQ(result.output, c.output) << c.prefix;
  }
}

// Another file system mounted inside the tree (here a bind mount, made in a
// mount namespace of its own) is not entered: its files are not the tree's.
TEST(Treewipe, MountRootsAreNotEntered) {
  TempTree tree;
  tree.WriteFile("W/GAMES/A.TXT", "a");
  tree.WriteFile("W/GAMES/MNT/HIDDEN.TXT", "covered by the mount");
  tree.WriteFile("OTHER/B.TXT", "b");
  tree.WriteFile("W/GAMES/SUB/C.TXT", "c");
  // The chain stops at the first failing step, so treewipe runs only with the mount in place and
  // the directory entered after it. The exec makes treewipe's status the status of the whole run.
  const std::string line = "mount --bind '" + tree / "OTHER" + "' '" + tree / "W/GAMES/MNT" + "' && cd '" +
                           tree / "W/GAMES" + "' && exec '" + testsupport::BinPath("treewipe") + "'";
  RunResult result = RunProgram({"/usr/bin/unshare", "--map-root-user", "--mount", "/bin/sh", "-c", line});
  // A refused namespace or mount leaves standard output empty, which tells it from a treewipe run
  // that failed after writing something.
  if (result.status != 0 && result.output.empty()) GTEST_SKIP() << "no mount namespace here: " << result.errors;
  const std::string games = host::ToDosPath(tree / "W/GAMES");
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(result.output, kHeader + "Erase " + games + "\\A.TXT\r\nErase " + games + "\\SUB\\C.TXT\r\n");
}

TEST(Treewipe, RemovedCurrentDirectoryGivesNoEraseLines) {
  TempTree tree;
  tree.MakeDirectory("GONE");
  // The shell removes the directory it stands in, so treewipe starts in one that no longer has a
  // name. The header is still written, and status 1 reports the failure.
  RunResult result = RunTreewipe(tree.path(), {}, "cd GONE && rmdir ../GONE &&");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, kHeader);
  EXPECT_EQ(result.errors, "\r\n\r\n");
}

TEST(Treewipe, FailedWriteEndsOnAWholeLineAndFails) {
  TempTree tree;
  // Each line takes more than 40 bytes, so 400 of them pass 16,000 bytes, well over 8 blocks
  // whether the shell counts 512 or 1,024 bytes to a block.
  for (int i = 0; i < 400; ++i) tree.WriteFile("SUB/FILE_WITH_A_LONGER_NAME_" + std::to_string(i) + ".TXT", "x");

  // Writes to /dev/full fail for lack of space. Standard error keeps its usual two empty lines, so
  // the status alone tells of the failure.
  RunResult full = RunTreewipe(tree / "SUB", {}, "exec >/dev/full;");
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.errors, "\r\n\r\n");

  // A file-size limit of 8 blocks cuts the script somewhere inside a line.
  RunResult limited = RunTreewipe(tree / "SUB", {}, "ulimit -f 8; exec >../SUBDEL.BAT;");
  EXPECT_EQ(limited.status, 1);
  std::string script = testsupport::ReadFile(tree / "SUBDEL.BAT");
  // These two must stop the test on failure, because the header is cut off by its length below.
  ASSERT_GT(script.size(), kHeader.size());
  ASSERT_EQ(script.substr(0, kHeader.size()), kHeader);
  std::vector<std::string> lines = ScriptLines(script.substr(kHeader.size()));
  EXPECT_LT(lines.size(), 400u);
  for (const std::string& line : lines) {
    // The lookup on disk catches a name that was cut short and then ended properly, which the
    // check for CR LF would let through.
    std::string name = ErasedPath(line).substr(host::ToDosPath(tree.path()).size() + 5);  // after "\SUB\"
    EXPECT_TRUE(testsupport::PathExists(tree / ("SUB/" + name))) << line;
  }
}

// Builds and removes chains of directories deeper than any path the host
// can take in one piece, one level at a time.
class DeepChain {
 public:
  // Each level is opened relative to its parent, which is then closed, so the depth costs no
  // descriptors. A failure leaves fd negative: the loop ends and BOTTOM.TXT is not made.
  DeepChain(const std::string& top, int depth) : top_(top), depth_(depth) {
    int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < depth && fd >= 0; ++i) {
      mkdirat(fd, "d", 0755);
      int next = openat(fd, "d", O_RDONLY | O_DIRECTORY);
      close(fd);
      fd = next;
    }
    if (fd >= 0) {
      int file = openat(fd, "BOTTOM.TXT", O_WRONLY | O_CREAT, 0644);
      if (file >= 0) close(file);
      close(fd);
    }
  }
  ~DeepChain() {
    // Down to the bottom and back up, removing each level on the way.
    int saved = open(".", O_RDONLY | O_DIRECTORY);
    if (chdir(top_.c_str()) == 0) {
      // Counts the levels really entered, so a chain that was only partly built is climbed exactly
      // as far as it goes.
      int level = 0;
      while (level < depth_ && chdir("d") == 0) ++level;
      unlink("BOTTOM.TXT");
      // rmdir takes only empty directories, so the climb starts at the bottom: each step up leaves
      // a "d" whose content has just been removed.
      for (; level > 0 && chdir("..") == 0; --level) rmdir("d");
    }
    if (saved >= 0) {
      (void)!fchdir(saved);
      close(saved);
    }
  }

 private:
  std::string top_;
  int depth_;
};

TEST(Treewipe, WalksATreeDeeperThanAnyHostPath) {
  TempTree tree;
  const int depth = 3000;
  // Declared after the tree and so destroyed before it, which leaves TempTree no deep chain to
  // remove.
  DeepChain chain(tree.path(), depth);
  RunResult result = RunTreewipe(tree.path(), {"x"});
  EXPECT_EQ(result.status, 0);
  std::string expected = "Erase " + host::ToDosPath(tree.path());
  // 3000 levels of two characters make 6000 bytes, beyond the 4096 that Linux takes as one path.
  // The header is absent because a word was given.
  for (int i = 0; i < depth; ++i) expected += "\\d";
  expected += "\\BOTTOM.TXT\r\n";
  // Compared as a plain condition so that a failure prints a size and not two paths of thousands
  // of characters.
  EXPECT_TRUE(result.output == expected) << "output of " << result.output.size() << " bytes";
}

// The root already ends in a backslash and gets no second one; other directories need it added.
TEST(FullPathOf, JoinsWithOneBackslash) {
  EXPECT_EQ(erasescript::FullPathOf(host::ToDosPath("/"), "NAME.EXT"), "C:\\NAME.EXT");
  EXPECT_EQ(erasescript::FullPathOf(host::ToDosPath("/work/w"), "GAMES\\README.TXT"), "C:\\work\\w\\GAMES\\README.TXT");
}

}  // namespace
