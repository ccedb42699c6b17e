// Redirection on a POSIX host: into the parent directory (by a script as
// the program), never through a link or into another user's file, and
// input for built-ins and programs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/doscmd/doscmd_run.h"
#include "tests/support/other_user.h"

namespace {

using doscmdtest::RunDoscmd;
using doscmdtest::WriteScript;
using testsupport::PathExists;
using testsupport::ReadFile;
using testsupport::TempTree;

struct OutputCase {
  const char* line;          // run in GAMES
  const char* parentFile;    // the file it must leave in GAMES' parent
  const char* content;
};

// Run in a subdirectory, like "TREEWIPE >..\SUBDEL.BAT": the file lands in
// the parent, whatever separator, spacing or position the redirection has,
// and an existing file is found whatever its case.
TEST(Redirection, WritesIntoTheParentDirectory) {
  const OutputCase cases[] = {
      {"MAKER >..\\SUBDEL.BAT", "SUBDEL.BAT", "one\ntwo\n"},
      {"maker>../SUBDEL.BAT", "SUBDEL.BAT", "one\ntwo\n"},
      {">..\\SUBDEL.BAT maker", "SUBDEL.BAT", "one\ntwo\n"},
      {"maker > ..\\subdel.bat", "SUBDEL.BAT", "one\ntwo\n"},
      {"echo hi>..\\SUBDEL.BAT", "SUBDEL.BAT", "hi\r\n"},
      {"echo hi >>..\\SUBDEL.BAT", "SUBDEL.BAT", "old\r\nhi \r\n"},
      {"echo a \"b > c\" >..\\SUBDEL.BAT", "SUBDEL.BAT", "a \"b > c\" \r\n"},
  };
  for (const OutputCase& c : cases) {
    SCOPED_TRACE(c.line);
    TempTree tree;
    tree.WriteFile("SUBDEL.BAT", "old\r\n");
    WriteScript(tree, "GAMES/maker", "echo one\necho two");
    auto result = RunDoscmd(c.line, tree / "GAMES", doscmdtest::WithEnv("PATH", tree / "GAMES"));
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(ReadFile(tree / c.parentFile), c.content);
    EXPECT_EQ(doscmdtest::NamesIn(tree.path()), (std::vector<std::string>{"GAMES", "SUBDEL.BAT"}));
  }
}

// A link at the name is never followed, to a file or to nowhere: the line
// is refused before it runs and nothing is written. Links on the way to the
// directory are the directory's own business.
TEST(Redirection, NeverThroughALinkAtItsName) {
  const struct {
    const char* line;
    const char* error;  // empty: the line runs
  } cases[] = {
      {"erase victim.txt >link.txt", "File creation error - link.txt: Too many levels of symbolic links\r\n"},
      {"erase victim.txt >>LINK.TXT", "File creation error - LINK.TXT: Too many levels of symbolic links\r\n"},
      {"erase victim.txt >dangling.txt", "File creation error - dangling.txt: Too many levels of symbolic links\r\n"},
      {"erase victim.txt >>dangling.txt", "File creation error - dangling.txt: Too many levels of symbolic links\r\n"},
      {"erase victim.txt >linked\\out.txt", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    TempTree tree;
    tree.WriteFile("victim.txt", "x");
    tree.WriteFile("target.txt", "kept\n");
    tree.MakeDirectory("real");
    std::filesystem::create_symlink("target.txt", tree / "link.txt");
    std::filesystem::create_symlink("created.txt", tree / "dangling.txt");
    std::filesystem::create_directory_symlink("real", tree / "linked");
    auto result = RunDoscmd(c.line, tree.path());
    EXPECT_EQ(result.errors, c.error);
    EXPECT_EQ(result.status, *c.error ? 1 : 0);
    EXPECT_EQ(PathExists(tree / "victim.txt"), *c.error != 0);
    EXPECT_EQ(ReadFile(tree / "target.txt"), "kept\n");
    EXPECT_FALSE(PathExists(tree / "created.txt"));
    EXPECT_EQ(PathExists(tree / "real/out.txt"), *c.error == 0);
  }
}

// Where others may write, a file of another user is refused, as the
// kernel's protected_regular rule would (it is off on many hosts, and it
// knows only sticky directories): root's redirection must not write into a
// file planted for it. The directory of shared/out.txt is set up as each
// case says.
TEST(Redirection, RefusesAnotherUsersFileWhereOthersMayWrite) {
  const testsupport::OtherUser other = testsupport::EnsureOtherUser();
  if (!other.skipReason.empty()) GTEST_SKIP() << other.skipReason;
  enum class Owner { kOther, kSelf, kNobody };
  const struct {
    const char* what;
    mode_t directoryMode;
    bool directoryIsTheOthers;  // owner and group
    Owner file;
    bool refused;
  } cases[] = {
      {"sticky and open to all", 01777, false, Owner::kOther, true},
      {"open to all", 0777, false, Owner::kOther, true},
      {"open to her group", 0775, true, Owner::kOther, true},
      {"her own directory", 0755, true, Owner::kOther, false},
      {"our file, shared directory", 01777, false, Owner::kSelf, false},
      {"a new file, shared directory", 01777, false, Owner::kNobody, false},
  };
  for (const auto& c : cases) {
    for (const char* redirection : {">", ">>"}) {
      SCOPED_TRACE(std::string(c.what) + ", " + redirection);
      TempTree tree;
      tree.MakeDirectory("shared");
      const std::string shared = tree / "shared";
      const std::string file = shared + "/out.txt";
      if (c.file != Owner::kNobody) tree.WriteFile("shared/out.txt", "hers\n");
      if (c.file == Owner::kOther) {
        ASSERT_EQ(lchown(file.c_str(), other.uid, other.gid), 0);
      }
      if (c.directoryIsTheOthers) {
        ASSERT_EQ(chown(shared.c_str(), other.uid, other.gid), 0);
      }
      ASSERT_EQ(chmod(shared.c_str(), c.directoryMode), 0);
      auto result = RunDoscmd(std::string("echo ours ") + redirection + "Shared\\out.txt", tree.path());
      if (c.refused) {
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.errors, "File creation error - Shared\\out.txt: Permission denied\r\n");
        EXPECT_EQ(ReadFile(file), "hers\n");
        continue;
      }
      EXPECT_EQ(result.status, 0) << result.errors;
      const bool appended = std::string(redirection) == ">>" && c.file != Owner::kNobody;
      EXPECT_EQ(ReadFile(file), appended ? "hers\nours \r\n" : "ours \r\n");
    }
  }
}

TEST(Redirection, InputReachesBuiltinsAndPrograms) {
  TempTree tree;
  tree.WriteFile("yes.txt", "y\r\n");
  tree.WriteFile("in.txt", "line from file\n");
  tree.WriteFile("a.dat", "a");
  WriteScript(tree, "reader", "read line; echo \"got $line\"");

  auto program = RunDoscmd("reader <in.txt", tree.path(), doscmdtest::WithEnv("PATH", tree.path()));
  EXPECT_EQ(program.output, "got line from file\n");

  auto erase = RunDoscmd("erase *.dat < yes.txt", tree.path());
  EXPECT_EQ(erase.status, 0) << erase.errors;
  EXPECT_FALSE(PathExists(tree / "a.dat"));
}

}  // namespace
