// trovexcl -Z and -U on real trees with the bundled tools: what is packed,
// erased and restored, the commands started and where, the message windows,
// the completion lines and the exit statuses.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <random>
#include <regex>

#include <gtest/gtest.h>

#include "erase_format/erase_script_format.h"
#include "host/dos_path.h"
#include "tests/cmdline/trovexcl_run.h"

namespace cmdlinetest {
namespace {

namespace fs = std::filesystem;
using testsupport::PathExists;
using testsupport::ReadFile;
using Lines = std::vector<std::string>;

// On a terminal the update's result line follows the erase's output where
// it ended: nothing moves the cursor or clears the screen in between. The
// erase shows its progress line there, the files done of the script's.
TEST(Shrink, AnUpdatesResultLineFollowsTheEraseOnTheTerminal) {
  TrovexclTree w;
  MakeGames(w);
  ASSERT_EQ(w.Run({"-Z", "GAMES"}).status, 0);
  w.WriteFile("GAMES/NEW.TXT", "added later");
  const TerminalRun update =
      RunOnATerminal(w, {.arguments = {"-Z", "GAMES"}, .typeKeyOnceShown = "Press any key to continue"});
  EXPECT_EQ(update.status, 0) << update.terminal;
  const std::size_t erase = update.terminal.rfind("Cleanup in Process!");
  ASSERT_NE(erase, std::string::npos) << update.terminal;
  // The erase's progress line, first and last, then only sequences that set
  // modes (wrap, colours, the cursor shown) as the program lets the terminal
  // go, and the result line.
  const std::string after = update.terminal.substr(update.terminal.find('\n', erase) + 1);
  EXPECT_TRUE(std::regex_match(after, std::regex("\rErasing 0 of 1 file  0%\x1B\\[K(\rErasing [01] of 1 file  [0-9]+%\x1B\\[K)*"
                                                 "\r\n(\x1B\\[[?0-9;]*[hlm])*GAMES: 6 files, 3\\.1 kB -> [0-9.]+ "
                                                 "(bytes|kB), ([0-9]+% saved|nothing saved)\r\n")))
      << after;
}

// What the archive does not keep of the files erased (a second name, an
// extended attribute) is told after the result line, new archive or
// update, so that it is still there once the erase has run.
TEST(Shrink, WhatTheArchiveDoesNotKeepIsToldWithTheResult) {
  const struct {
    const char* what;
    bool (*make)(const TrovexclTree& w);  // false: not possible on this file system
    std::string notice;
  } cases[] = {
      {"a hard link",
       [](const TrovexclTree& w) { return link(w.W("GAMES/README.TXT").c_str(), w.W("GAMES/SECOND.TXT").c_str()) == 0; },
       "not kept in the archive: hard links (each name stored as a copy of its own) (2 files)"},
      {"an extended attribute",
       [](const TrovexclTree& w) { return setxattr(w.W("GAMES/README.TXT").c_str(), "user.note", "x", 1, 0) == 0; },
       "not kept in the archive: extended attributes (1 file)"},
  };
  for (const auto& c : cases) {
    for (const bool update : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (update ? ", update" : ", new archive"));
      TrovexclTree w;
      MakeGames(w);
      if (update) {
        ASSERT_EQ(w.Run({"-Z", "GAMES"}).status, 0);
        w.WriteFile("GAMES/README.TXT", "read me\r\n");
      }
      if (!c.make(w)) {
        std::printf("%s: not possible on this file system, left out\n", c.what);
        continue;
      }
      Outcome outcome = w.Run({"-Z", "GAMES"});
      EXPECT_EQ(outcome.status, 0) << outcome.output << outcome.errors;
      // The result line, then the notice, last.
      const std::string ending = "\n" + c.notice + "\n";
      ASSERT_TRUE(outcome.output.ends_with(ending)) << outcome.output;
      const std::string before = outcome.output.substr(0, outcome.output.size() - ending.size());
      EXPECT_TRUE(before.substr(before.rfind('\n') + 1).starts_with("GAMES: ")) << outcome.output;
      EXPECT_FALSE(PathExists(w.W("GAMES/README.TXT")));
    }
  }
}

// The archive check and the erase, which can take a while, show their
// progress on a terminal as the archiver does: the first line and the last
// always (done of total and the percent), whatever the speed. Redirected,
// the output holds none of it.
TEST(Shrink, TheCheckAndTheEraseShowTheirProgressOnATerminalOnly) {
  TrovexclTree w;
  MakeGames(w);
  const TerminalRun shown = RunOnATerminal(w, {.arguments = {"-Z", "GAMES"}});
  EXPECT_EQ(shown.status, 0) << shown.terminal;
  for (const std::string line : {"\rChecking 0.0 of 3.0 kB  0%\x1B[K", "\rChecking 3.0 of 3.0 kB  100%\x1B[K\r\n",
                                 "\rErasing 0 of 5 files  0%\x1B[K", "\rErasing 5 of 5 files  100%\x1B[K\r\n"}) {
    EXPECT_TRUE(Contains(shown.terminal, line)) << line.substr(1) << " in\n" << shown.terminal;
  }
  // The check's line follows the archiver's, the erase's the script's header.
  EXPECT_LT(shown.terminal.find("entries written"), shown.terminal.find("Checking"));
  EXPECT_LT(shown.terminal.rfind("Cleanup in Process!"), shown.terminal.find("Erasing"));

  MakeGames(w, "OTHER");
  const Outcome redirected = w.Run({"-Z", "OTHER"});
  EXPECT_EQ(redirected.status, 0);
  EXPECT_FALSE(Contains(redirected.output, "Checking") || Contains(redirected.output, "Erasing")) << redirected.output;
  EXPECT_FALSE(Contains(redirected.output, "\r\x1B[K")) << redirected.output;
}

// On a terminal that can't place its cursor (TERM=dumb) trovexcl writes
// plain lines: no escape sequence of its own reaches it.
TEST(Shrink, ADumbTerminalGetsPlainLines) {
  TrovexclTree w;
  const TerminalRun run = RunOnATerminal(
      w, {.arguments = {"-Z", "NOPE"}, .typeKeyOnceShown = "Sub-Directory Not Found", .term = "dumb"});
  EXPECT_EQ(run.status, 200) << run.terminal;
  EXPECT_TRUE(Contains(run.terminal, "Sub-Directory Not Found")) << run.terminal;
  EXPECT_FALSE(Contains(run.terminal, "\x1B")) << run.terminal;
}

// A script that reads its names from standard input, as "while read d; do
// trovexcl -Z "$d"; done < list" does: the window of the update (A has its
// archive) takes no key from that list, so every name of it is shrunk.
TEST(Shrink, AScriptsOwnInputIsNeverTakenForAKey) {
  TrovexclTree w;
  for (const char* name : {"A", "B", "C"}) MakeGames(w, name);
  ASSERT_EQ(w.Run({"-Z", "A"}).status, 0);
  w.WriteFile("A/NEW.TXT", "added later");
  testsupport::RunOptions options;
  options.directory = w.W();
  options.standardInput = "A\nB\nC\n";
  options.setEnv["PATH"] = fs::path(testsupport::BinPath("trovexcl")).parent_path().string() + ":/usr/bin:/bin";
  options.unsetEnv = {"COMSPEC", "TROVEX_FREE_BYTES"};
  const testsupport::RunResult loop = testsupport::RunProgram(
      {"/bin/sh", "-c", "while read d; do trovexcl -Z \"$d\" || exit; done; echo all done"}, options);
  EXPECT_EQ(loop.status, 0) << loop.output << loop.errors;
  EXPECT_TRUE(Contains(loop.output, kArchiveExistsText)) << loop.output;
  EXPECT_TRUE(Contains(loop.output, "all done\n")) << loop.output;
  for (const char* name : {"A", "B", "C"}) {
    EXPECT_TRUE(PathExists(w.W(std::string(name) + "/" + name + ".drs"))) << name;
    EXPECT_FALSE(PathExists(w.W(std::string(name) + "/README.TXT"))) << name;
  }
  EXPECT_FALSE(PathExists(w.W("A/NEW.TXT")));
}

// The switch letter in either case, the name used as typed whatever the
// directory's case; the archive's name quoted
// where it holds a blank, and given as ".\-X.drs" where it begins with "-"
// (the archiver would take "-X.drs" for an option).
TEST(Shrink, SwitchCaseAndNameAsTyped) {
  const struct {
    const char* directory;
    std::vector<std::string> arguments;
    const char* archiverCommand;
  } cases[] = {
      {"GAMES", {"-z", "games"}, "GAMES: PKZIP -A -p -r games.drs *.*"},
      {"games", {"-z", "games"}, "games: PKZIP -A -p -r games.drs *.*"},
      {"MY GAMES", {"-Z", "MY GAMES"}, "MY GAMES: PKZIP -A -p -r \"MY GAMES.drs\" *.*"},
      {"-X", {"-Z", "-X"}, "-X: PKZIP -A -p -r .\\-X.drs *.*"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.directory + (" " + c.arguments[1]));
    TrovexclTree w;
    w.WriteFile(std::string(c.directory) + "/README.TXT", "read me");
    Outcome outcome = w.Run(c.arguments);
    EXPECT_EQ(outcome.status, 0) << outcome.output << outcome.errors;
    ASSERT_EQ(outcome.commands.size(), 2u);
    EXPECT_EQ(outcome.commands[1], c.archiverCommand);
    const std::string archive = std::string(c.directory) + "/" + c.arguments[1] + ".drs";
    EXPECT_EQ(ListTree(w.W()), (Lines{std::string(c.directory) + "/", archive}));
  }
}

// An interpreter that can't be run is reported alike by both switches, and
// nothing is touched.
TEST(Shrink, InterpreterThatCannotBeRunIsReportedAlikeByBothSwitches) {
  for (const char* flag : {"-Z", "-U"}) {
    SCOPED_TRACE(flag);
    TrovexclTree w;
    MakeGames(w);
    RunSettings settings;
    settings.setEnv["COMSPEC"] = w.tree() / "nonexistent";
    Outcome outcome = w.Run({flag, "GAMES"}, settings);
    EXPECT_EQ(outcome.status, kNoInterpreter);
    EXPECT_TRUE(Contains(outcome.output, "COMSPEC can't be run")) << outcome.output;
    EXPECT_EQ(ListTree(w.W()), kGamesFiles);
  }
}

// A name of more than one component is not found, whatever its form: the
// archive is always NAME.DRS inside the entered subdirectory, and a name that
// leads elsewhere would pack and erase a tree that is not W's subdirectory.
// A trailing separator or a leading ".\" is dropped.
TEST(Shrink, NamesOfMoreThanOneComponent) {
  TrovexclTree w;
  w.WriteFile("A/B/FILE.TXT", "in b");
  w.WriteFile("A/KEEP.TXT", "in a");
  w.WriteFile("N/N/INNER.TXT", "in n/n");
  const Lines before = ListTree(w.W());
  for (const std::string name : {"A\\B", "A/B", "../W/A", "N/N", "./N/N"}) {
    SCOPED_TRACE(name);
    Outcome outcome = w.Run({"-Z", name});
    EXPECT_EQ(outcome.status, kNotFound);
    EXPECT_EQ(outcome.output, kNotFoundText);
    EXPECT_EQ(outcome.commands, Lines{});
    EXPECT_EQ(ListTree(w.W()), before);
  }
  const std::string absolute = w.W("A");
  EXPECT_EQ(w.Run({"-Z", absolute}).status, kNotFound);

  // A trailing separator (as tab completion leaves it) and a leading ".\"
  // are dropped: "N/" is N itself, its archive is W/N/N.drs, and N/N's file
  // goes into it.
  for (const std::string name : {"N/", "N\\", ".\\N\\", "./N/"}) {
    SCOPED_TRACE(name);
    TrovexclTree fresh;
    fresh.WriteFile("N/N/INNER.TXT", "in n/n");
    Outcome outcome = fresh.Run({"-Z", name});
    EXPECT_EQ(outcome.status, 0) << outcome.output << outcome.errors;
    EXPECT_EQ(outcome.commands,
              (Lines{"N: TREEWIPE >..\\SUBDEL.BAT", "N: PKZIP -A -p -r N.drs *.*"}));
    EXPECT_TRUE(PathExists(fresh.W("N/N.drs")));
    EXPECT_FALSE(PathExists(fresh.W("N/N/INNER.TXT")));
  }
}

std::string RandomBytes(size_t count) {
  std::mt19937 generator(7);
  std::string bytes(count, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator());
  return bytes;
}

// How a failing step ends the shrink: only a lack of room (a file size
// limit stands in for a full disk) is "Insufficient Disk Space"; an archiver
// that failed otherwise or was interrupted, a generator that failed with
// room on the disk and an interpreter that runs no DOS command line each say
// what happened.
// Whatever the cause, every file stays, the old archive too, and SUBDEL.BAT
// is gone.
TEST(Shrink, EachFailingStepEndsWithItsOwnStatusAndErasesNothing) {
  struct Case {
    const char* what;
    bool update;
    RunSettings settings;
    std::string archiver;  // the body of a stand-in archiver's script; empty: the bundled one
    int status;
    std::string window;  // a part of the window's text
    std::string why;     // a part of standard error
  };
  const Case cases[] = {
      {"no room for a new archive", false, {.shellPrefix = "ulimit -f 10;"}, "", kNoSpace, kNoSpaceText,
       "trovexcl: GAMES: Insufficient Disk Space\n"},
      {"no room for the updated archive", true, {.shellPrefix = "ulimit -f 10;"}, "", kNoSpace, kNoSpaceText,
       "trovexcl: GAMES: Insufficient Disk Space\n"},
      {"no archive made, no failure told", false, {}, "exit 0", kNoSpace, kNoSpaceText, "Insufficient Disk Space"},
      {"a file unreadable or changed while packed", false, {}, "exit 4", kNothingErased,
       "  PKZIP failed, Nothing Erased.  Hit any key...\n  it ended with status 4\n"
       "  a file could not be read, or changed while it was packed\n",
       "trovexcl: GAMES: PKZIP failed, Nothing Erased: it ended with status 4; a file could not be read, or changed "
       "while it was packed\n"},
      {"the archiver fails on an update", true, {}, "exit 3", kNothingErased,
       "  PKZIP failed, Nothing Erased.  Hit any key...\n  it ended with status 3\n",
       "trovexcl: GAMES: PKZIP failed, Nothing Erased: it ended with status 3\n"},
      {"the generator fails with room on the disk", false,
       {.afterCommand = "case \"$2\" in TREEWIPE*) status=1;; esac"}, "", kNothingErased,
       "  TREEWIPE failed, Nothing Erased.  Hit any key...\n  it ended with status 1\n",
       "trovexcl: GAMES: TREEWIPE failed, Nothing Erased: it ended with status 1\n"},
      // As Ctrl-C typed in trovex's window reaches the archiver alone.
      {"the archiver is interrupted", false, {}, "kill -INT $$", kInterrupted, "",
       "trovexcl: GAMES: interrupted; nothing more was erased\n"},
      {"COMSPEC is a shell", false, {.interpreter = "/bin/sh"}, "", kNoInterpreter,
       "  COMSPEC is no DOS interpreter.  Hit any key...\n", "trovexcl: GAMES: COMSPEC is no DOS interpreter\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TrovexclTree w;
    MakeGames(w);
    w.WriteFile("GAMES/BIG.BIN", RandomBytes(64 * 1024));
    if (c.update) {
      ASSERT_EQ(w.Run({"-Z", "GAMES"}).status, 0);
      MakeGames(w);
      w.WriteFile("GAMES/BIG.BIN", RandomBytes(64 * 1024));
    }
    RunSettings settings = c.settings;
    if (!c.archiver.empty()) {
      w.tree().WriteFile("standin/pkzip", "#!/bin/sh\n" + c.archiver + "\n");
      fs::permissions(w.tree() / "standin/pkzip", fs::perms::owner_all);
      settings.path = w.tree() / "standin:" + fs::path(testsupport::BinPath("pkzip")).parent_path().string() +
                      ":/usr/bin:/bin";
    }
    const Lines before = ListTree(w.W());
    const std::string archiveBefore = c.update ? ReadFile(w.W("GAMES/GAMES.drs")) : "";
    Outcome outcome = w.Run({"-Z", "GAMES"}, settings);
    EXPECT_EQ(outcome.status, c.status) << outcome.output << outcome.errors;
    EXPECT_TRUE(Contains(outcome.output, c.window)) << outcome.output;
    EXPECT_TRUE(Contains(outcome.errors, c.why)) << outcome.errors;
    EXPECT_FALSE(Contains(outcome.output, "Cleanup in Process!")) << "SUBDEL ran";
    EXPECT_EQ(ListTree(w.W()), before);
    if (c.update) {
      EXPECT_EQ(ReadFile(w.W("GAMES/GAMES.drs")), archiveBefore);
    }
  }
}

// A SUBDEL.BAT this system left behind after a crash (cut short while it
// was written) is replaced; the same with room for others to read it is
// not ours.
TEST(Shrink, ALeftoverOfACrashIsReplacedOnlyWhenPrivate) {
  TrovexclTree w;
  MakeGames(w);
  w.WriteFile("SUBDEL.BAT", erase_format::HeaderText() + "Erase C:\\OLD\\GO");
  ASSERT_EQ(chmod(w.W("SUBDEL.BAT").c_str(), 0644), 0);
  EXPECT_EQ(w.Run({"-Z", "GAMES"}).status, kRefused);
  ASSERT_EQ(chmod(w.W("SUBDEL.BAT").c_str(), 0600), 0);
  Outcome replaced = w.Run({"-Z", "GAMES"});
  EXPECT_EQ(replaced.status, 0) << replaced.output << replaced.errors;
  EXPECT_EQ(ListTree(w.W()), kGamesShrunk);
}

// SUBDEL.BAT replaced while the archiver ran: the check reads the script
// this run made, and the erase does not run.
TEST(Shrink, AScriptReplacedDuringTheRunErasesNothing) {
  TrovexclTree w;
  MakeGames(w);
  Outcome outcome = w.Run({"-Z", "GAMES"}, {.afterCommand = "case \"$2\" in PKZIP*) mv ../SUBDEL.BAT ../MOVED.BAT; "
                                                            "printf 'Erase C:\\\\X\\r\\n' > ../SUBDEL.BAT;; esac"});
  EXPECT_EQ(outcome.status, kNothingErased) << outcome.output << outcome.errors;
  EXPECT_TRUE(Contains(outcome.output, "SUBDEL.BAT was replaced during the run")) << outcome.output;
  EXPECT_FALSE(Contains(outcome.output, kTrovexComplete));
  EXPECT_EQ(ReadFile(w.W("SUBDEL.BAT")), "Erase C:\\X\r\n");
  for (const char* file : {"GAMES/README.TXT", "GAMES/SUB/DATA.BIN", "GAMES/SUB/DEEP/X.TXT"}) {
    EXPECT_TRUE(PathExists(w.W(file))) << file;
  }
}

// A live run holds its SUBDEL.BAT locked, and only its owner can open it:
// a shrink beside it is refused before anything runs, while a lock on W
// itself, which anyone who can read W may take, blocks nothing.
TEST(Shrink, ALiveRunsScriptIsBusyButALockOnWIsNot) {
  TrovexclTree w;
  MakeGames(w);
  w.WriteFile("SUBDEL.BAT", erase_format::HeaderText());
  ASSERT_EQ(chmod(w.W("SUBDEL.BAT").c_str(), 0600), 0);
  const int script = open(w.W("SUBDEL.BAT").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(script, 0);
  ASSERT_EQ(flock(script, LOCK_EX | LOCK_NB), 0);
  Outcome busy = w.Run({"-Z", "GAMES"});
  close(script);
  EXPECT_EQ(busy.status, kRefused);
  EXPECT_TRUE(Contains(busy.output, "Another Trovex is at work here")) << busy.output;
  EXPECT_EQ(busy.commands, Lines{});
  EXPECT_EQ(ListTree(w.W()), [] {
    Lines files = kGamesFiles;
    files.push_back("SUBDEL.BAT");
    return files;
  }());

  const int directory = open(w.W().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(directory, 0);
  ASSERT_EQ(flock(directory, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(w.Run({"-Z", "GAMES"}).status, 0);
  close(directory);
  EXPECT_EQ(ListTree(w.W()), kGamesShrunk);
}

}  // namespace
}  // namespace cmdlinetest
