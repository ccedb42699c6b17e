// trovexcl's runs that serve every host: shrink, update and restore round
// trips with nothing lost, and the statuses of the command line, of names
// not found, of a restore without its archive, of a disk without room and
// of a SUBDEL.BAT of the user's in the way.
#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "host/dos_path.h"
#include "tests/cmdline/trovexcl_run.h"

namespace cmdlinetest {
namespace {

namespace fs = std::filesystem;
using testsupport::PathExists;
using testsupport::ReadFile;
using Lines = std::vector<std::string>;

// A command line of another form is a usage error with a status of its own,
// so that a script stops at a typo; the reason goes to standard error. More
// than one word after the switch (a name with blanks not quoted) is refused
// before anything is done, where it would have shrunk the first word alone.
TEST(CommandLine, UsageErrorsAndExtraWordsEndWithTheirOwnStatus) {
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string output;
    std::string why;  // on standard error
  } cases[] = {
      {{}, kUsage, kUsageText, "trovexcl: no switch given"},
      {{"-Z"}, kUsage, kUsageText, "trovexcl: no DIRECTORY given after -Z"},
      {{"-X", "GAMES"}, kUsage, kUsageText, "unknown switch \"-X\""},
      {{"-x", "GAMES", "EXTRA"}, kUsage, kUsageText, "unknown switch \"-x\""},
      {{"Z", "GAMES"}, kUsage, kUsageText, "unknown switch \"Z\""},
      {{"/Z", "GAMES"}, kUsage, kUsageText, "unknown switch \"/Z\""},
      {{"-ZIP", "GAMES"}, kUsage, kUsageText, "unknown switch \"-ZIP\""},
      {{"-Zx", "GAMES"}, kUsage, kUsageText, "unknown switch \"-Zx\""},
      {{"--shrink", "GAMES"}, kUsage, kUsageText, "unknown switch \"--shrink\""},
      {{"GAMES", "-Z"}, kUsage, kUsageText, "unknown switch \"GAMES\""},
      {{"--", "GAMES"}, kUsage, kUsageText, "unknown switch \"--\""},
      {{"-Z", "MY", "GAMES"}, kExtraWords, "", "one DIRECTORY only, but given \"MY GAMES\""},
      {{"-U", "GAMES", "EXTRA"}, kExtraWords, "", "given \"GAMES EXTRA\""},
  };
  TrovexclTree w;
  w.WriteFile("GAMES/README.TXT", "read me");
  w.WriteFile("MY/README.TXT", "read me");
  for (const auto& c : cases) {
    std::string line;
    for (const std::string& argument : c.arguments) line += " " + argument;
    SCOPED_TRACE("trovexcl" + line);
    Outcome outcome = w.Run(c.arguments);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.output, c.output);
    EXPECT_NE(outcome.errors.find(c.why), std::string::npos) << outcome.errors;
    EXPECT_EQ(outcome.commands, std::vector<std::string>{});
    EXPECT_EQ(ListTree(w.W()), (std::vector<std::string>{"GAMES/", "GAMES/README.TXT", "MY/", "MY/README.TXT"}));
  }
}

TEST(Shrink, NewArchiveThenRestoreThenUpdate) {
  TrovexclTree w;
  MakeGames(w);

  Outcome shrink = w.Run({"-Z", "GAMES"});
  EXPECT_EQ(shrink.status, 0) << shrink.output << shrink.errors;
  EXPECT_EQ(shrink.commands,
            (Lines{"GAMES: TREEWIPE >..\\SUBDEL.BAT", "GAMES: PKZIP -A -p -r GAMES.drs *.*"}));
  // Five files of 3,049 bytes in all, packed into a few hundred.
  EXPECT_TRUE(EndsWithCompletionAndResult(shrink.output, kTrovexComplete,
                                          "GAMES: 5 files, 3\\.0 kB -> [0-9.]+ (bytes|kB), ([0-9]+% saved|nothing saved)"))
      << shrink.output;
  EXPECT_EQ(ListTree(w.W()), kGamesShrunk);

  Outcome restore = w.Run({"-U", "GAMES"});
  EXPECT_EQ(restore.status, 0) << restore.output << restore.errors;
  EXPECT_EQ(restore.commands, Lines{"GAMES: PKUNZIP -d  GAMES.drs *.*"});
  EXPECT_TRUE(EndsWithCompletionAndResult(restore.output, kUnTrovexComplete,
                                          "GAMES: 5 files restored, [0-9.]+ (bytes|kB) -> 3\\.0 kB"))
      << restore.output;
  Lines restored = kGamesFiles;
  restored.push_back("GAMES/GAMES.drs");
  std::sort(restored.begin(), restored.end());
  EXPECT_EQ(ListTree(w.W()), restored);
  EXPECT_EQ(ReadFile(w.W("GAMES/SUB/DATA.BIN")), std::string(3000, 'd'));
  EXPECT_EQ(ReadFile(w.W("GAMES/100%.TXT")), "percent in the name");

  // The second shrink finds the archive: its window shows (with no terminal
  // it waits for no key), the archive is updated, no completion line, but
  // the result line after the erase's output.
  w.WriteFile("GAMES/NEW.TXT", "added later");
  Outcome update = w.Run({"-Z", "GAMES"});
  EXPECT_EQ(update.status, 0) << update.output << update.errors;
  EXPECT_EQ(update.commands,
            (Lines{"GAMES: TREEWIPE >..\\SUBDEL.BAT", "GAMES: PKZIP -U -R -p GAMES.drs *.*"}));
  EXPECT_TRUE(Contains(update.output, kArchiveExistsText)) << update.output;
  EXPECT_FALSE(Contains(update.output, kTrovexComplete)) << update.output;
  EXPECT_TRUE(EndsWithCompletionAndResult(update.output, "Cleanup in Process!\r\n",
                                          "GAMES: 6 files, 3\\.1 kB -> [0-9.]+ (bytes|kB), ([0-9]+% saved|nothing saved)"))
      << update.output;
  EXPECT_EQ(ListTree(w.W()), kGamesShrunk);

  Outcome again = w.Run({"-U", "GAMES"});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(ReadFile(w.W("GAMES/NEW.TXT")), "added later");
}

// Names that are not a subdirectory below the current directory: the
// not-found window, no outside program, nothing touched; standard error
// names the name and why, for a script whose output goes elsewhere.
TEST(Shrink, NotFoundStartsNothing) {
  TrovexclTree w;
  MakeGames(w);
  w.WriteFile("FILE.TXT", "a file");
  const std::string here = host::ToDosPath(fs::canonical(w.W()).string());
  const std::string parent = host::ToDosPath(fs::canonical(w.tree().path()).string());
  const std::string above = "the current directory or one above it";
  const std::string path = "a path, not the name of one subdirectory of the current directory";
  const struct {
    std::string name;
    std::string why;
  } cases[] = {
      {"NOSUCH", "no such subdirectory"}, {"", "no name given"},   {"  ", "no name given"},
      {".", above},                       {"..", above},            {here, path},
      {parent, path},                     {"C:\\", "a root or a drive, not a subdirectory"},
      {"GAMES\\..", path},               {"FILE.TXT", "not a directory"},
  };
  Lines files = kGamesFiles;
  files.push_back("FILE.TXT");
  std::sort(files.begin(), files.end());
  for (const char* flag : {"-Z", "-U"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(flag) + " [" + c.name + "]");
      Outcome outcome = w.Run({flag, c.name});
      EXPECT_EQ(outcome.status, kNotFound);
      EXPECT_EQ(outcome.output, kNotFoundText);
      EXPECT_EQ(outcome.errors, "trovexcl: " + c.name + ": Sub-Directory Not Found: " + c.why + "\n");
      EXPECT_EQ(outcome.commands, Lines{});
      EXPECT_EQ(ListTree(w.W()), files);
    }
  }
}

// The mend: a failed extraction is reported as such.
TEST(Restore, WithoutArchiveLeavesTheComplaintAndNoCompletionLine) {
  TrovexclTree w;
  MakeGames(w);
  Outcome outcome = w.Run({"-U", "GAMES"});
  EXPECT_EQ(outcome.status, kExtractionFailed);
  EXPECT_EQ(outcome.commands, Lines{"GAMES: PKUNZIP -d  GAMES.drs *.*"});
  EXPECT_FALSE(Contains(outcome.output, kUnTrovexComplete));
  EXPECT_TRUE(Contains(outcome.errors, "GAMES.drs")) << outcome.errors;  // the extractor's complaint
  EXPECT_TRUE(Contains(outcome.errors, "trovexcl: GAMES: UnTrovex did not complete: the extractor ended with status 3\n"))
      << outcome.errors;
  EXPECT_EQ(ListTree(w.W()), kGamesFiles);
}

// The update goes ahead with exactly as many free bytes as the archive has;
// with one byte fewer the no-space window follows the archive-exists window
// and neither the archiver nor the erase script runs.
TEST(Shrink, FreeSpaceBeforeAnUpdate) {
  TrovexclTree w;
  MakeGames(w);
  ASSERT_EQ(w.Run({"-Z", "GAMES"}).status, 0);
  const auto size = static_cast<long long>(fs::file_size(w.W("GAMES/GAMES.drs")));
  w.WriteFile("GAMES/NEW.TXT", "added later");

  Outcome tooLittle = w.Run(
      {"-Z", "GAMES"}, {.setEnv = {{"TROVEX_FREE_BYTES", std::to_string(size - 1)}}});
  EXPECT_EQ(tooLittle.status, kNoSpace);
  EXPECT_EQ(tooLittle.output, kArchiveExistsText + kNoSpaceText);
  EXPECT_TRUE(Contains(tooLittle.errors, "trovexcl: GAMES: Insufficient Disk Space\n")) << tooLittle.errors;
  EXPECT_EQ(tooLittle.commands, Lines{"GAMES: TREEWIPE >..\\SUBDEL.BAT"});
  EXPECT_TRUE(PathExists(w.W("GAMES/NEW.TXT")));
  EXPECT_FALSE(PathExists(w.W("SUBDEL.BAT")));

  Outcome exact =
      w.Run({"-Z", "GAMES"}, {.setEnv = {{"TROVEX_FREE_BYTES", std::to_string(size)}}});
  EXPECT_EQ(exact.status, 0);
  EXPECT_EQ(exact.commands.size(), 2u);
  EXPECT_FALSE(PathExists(w.W("GAMES/NEW.TXT")));
  EXPECT_FALSE(PathExists(w.W("SUBDEL.BAT")));
}

// A SUBDEL.BAT of the user's is never overwritten or run.
TEST(Shrink, SubdelOfTheUsersIsLeftAlone) {
  TrovexclTree w;
  MakeGames(w);
  const std::string users = "@echo off\r\necho my own batch file\r\n";
  w.WriteFile("SUBDEL.BAT", users);
  Outcome refused = w.Run({"-Z", "GAMES"});
  EXPECT_EQ(refused.status, kRefused);
  EXPECT_TRUE(Contains(refused.output, "SUBDEL.BAT")) << refused.output;
  EXPECT_TRUE(Contains(refused.errors, "trovexcl: GAMES: A SUBDEL.BAT of yours is in the way\n")) << refused.errors;
  EXPECT_EQ(refused.commands, Lines{});
  EXPECT_EQ(ReadFile(w.W("SUBDEL.BAT")), users);
  EXPECT_EQ(ListTree(w.W()), (Lines{"GAMES/", "GAMES/100%.TXT", "GAMES/EMPTY/", "GAMES/MY FILE.TXT",
                                    "GAMES/README.TXT", "GAMES/SUB/", "GAMES/SUB/DATA.BIN", "GAMES/SUB/DEEP/",
                                    "GAMES/SUB/DEEP/X.TXT", "SUBDEL.BAT"}));
}

// Programs of the names the front ends start, planted in W and in the tree
// as batch files, never run (the interpreter runs the one the tool check
// found); the shrink and the restore go on, the planted ones packed and
// restored as the tree's files.
TEST(Shrink, ProgramsPlantedInTheTreeOrBesideItNeverRun) {
  TrovexclTree w;
  MakeGames(w);
  const std::string marker = w.tree() / "RAN";
  const std::string batch = "@echo planted> " + host::ToDosPath(marker) + "\r\n";
  for (const std::string name : {"PKZIP.BAT", "PKZIP.CMD", "TREEWIPE.BAT", "PKUNZIP.BAT", "LIST.BAT"}) {
    w.WriteFile(name, batch);
    w.WriteFile("GAMES/" + name, batch);
  }
  RunSettings settings;
  settings.interpreter = kSystemInterpreter;
  const Outcome shrink = w.Run({"-Z", "GAMES"}, settings);
  EXPECT_EQ(shrink.status, 0) << shrink.output << shrink.errors;
  EXPECT_FALSE(PathExists(marker));
  const Outcome restore = w.Run({"-U", "GAMES"}, settings);
  EXPECT_EQ(restore.status, 0) << restore.output << restore.errors;
  EXPECT_FALSE(PathExists(marker));
  EXPECT_EQ(ReadFile(w.W("GAMES/PKZIP.BAT")), batch);
  EXPECT_EQ(ReadFile(w.W("GAMES/SUB/DEEP/X.TXT")), "deep");
}

// A subdirectory whose name holds a blank: its archive's name is quoted in
// the commands, beside the program's own word, and the system's
// interpreter still runs each command as it stands.
TEST(Shrink, ASubdirectoryNamedWithABlankShrinksAndRestoresThroughTheSystemsInterpreter) {
  TrovexclTree w;
  MakeGames(w, "MY GAMES");
  RunSettings settings;
  settings.interpreter = kSystemInterpreter;
  const Outcome shrink = w.Run({"-Z", "MY GAMES"}, settings);
  EXPECT_EQ(shrink.status, 0) << shrink.output << shrink.errors;
  EXPECT_EQ(ListTree(w.W()), (Lines{"MY GAMES/", "MY GAMES/EMPTY/", "MY GAMES/MY GAMES.drs", "MY GAMES/SUB/",
                                    "MY GAMES/SUB/DEEP/"}));
  const Outcome restore = w.Run({"-U", "MY GAMES"}, settings);
  EXPECT_EQ(restore.status, 0) << restore.output << restore.errors;
  EXPECT_EQ(ReadFile(w.W("MY GAMES/MY FILE.TXT")), "blank in the name");
  EXPECT_EQ(ReadFile(w.W("MY GAMES/SUB/DEEP/X.TXT")), "deep");
}

}  // namespace
}  // namespace cmdlinetest
