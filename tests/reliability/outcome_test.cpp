// The shrink under interrupts, a lying archiver, odd files in its way, an
// interpreter that can't run or dies, and short memory: each ends with its
// own status, never with the completion line it did not earn, and never
// loses a file or the old archive.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/reliability/hostile_erase_kit.h"
#include "tests/reliability/shrink_bench.h"
#include "tests/support/run_program.h"

namespace reliability {
namespace {

namespace fs = std::filesystem;

const std::string kComplete = "Trovex Processing Complete!";

// Where the wrapped programs of a test live: outside the guarded tree.
const testsupport::TempTree& Wrappers() {
  static const testsupport::TempTree wrappers;
  return wrappers;
}

// An interpreter that runs the bundled one, doing `before` and `after` it
// when the command matches `pattern` (a shell case pattern of "$*").
std::string WrappedInterpreter(const std::string& pattern, const std::string& before, const std::string& after) {
  static int count = 0;
  const std::string path = Wrappers() / ("comspec" + std::to_string(++count));
  WriteExecutable(path, "#!/bin/sh\ncase \"$*\" in " + pattern + ") " + before + " ;; esac\n'" +
                            testsupport::BinPath("doscmd") + "' \"$@\"\nstatus=$?\ncase \"$*\" in " + pattern +
                            ") " + after + " ;; esac\nexit $status\n");
  return path;
}

std::string ReadAll(const std::string& path) { return testsupport::ReadFile(path); }

// A sample tree shrunk once and restored, so that the next shrink updates.
void PrepareUpdate(ShrinkBench& bench) {
  bench.WriteSampleTree();
  bench.Start();
  ASSERT_EQ(bench.Shrink().status, kDone);
  ASSERT_EQ(bench.Restore().status, kDone);
  bench.WriteFile("NEW/ADDED.TXT", "added after the first shrink");
  bench.Start();
}

struct InterruptCase {
  const char* what;
  const char* signal;  // for kill -s
  bool update;         // the update branch, else a new archive
  bool duringErase;    // at the start of SUBDEL, else right after the archiver
};

// The signal is sent to trovexcl by its interpreter, at a point of its own
// progress: right after the archiver, or as SUBDEL starts (the interpreter
// then gets it passed on and ends before erasing).
TEST(Outcome, InterruptsStopBeforeAnyFurtherEraseAndARerunFinishes) {
  const InterruptCase cases[] = {
      {"SIGINT after the archiver, new archive", "INT", false, false},
      {"SIGTERM after the archiver, update", "TERM", true, false},
      {"SIGHUP after the archiver, update", "HUP", true, false},
      {"SIGTERM as SUBDEL starts", "TERM", false, true},
      {"SIGHUP as SUBDEL starts", "HUP", true, true},
      {"SIGINT to the group as SUBDEL starts", "INT", false, true},
  };
  for (const InterruptCase& c : cases) {
    SCOPED_TRACE(c.what);
    NoteFault();
    ShrinkBench bench;
    if (c.update) {
      PrepareUpdate(bench);
    } else {
      bench.WriteSampleTree();
      bench.Start();
    }
    const std::string oldArchive = c.update ? ReadAll(bench.archive()) : "";
    // A keyboard interrupt reaches the whole process group: trovexcl and its interpreter.
    const std::string target = std::string(c.signal) == "INT" && c.duringErase ? "0" : "$PPID";
    const std::string kill = "kill -s " + std::string(c.signal) + " " + target;
    // The erase runs through the interpreter beside trovexcl, whatever COMSPEC says.
    RunOptions options;
    if (c.duringErase) {
      bench.InterpreterBeside(WrappedInterpreter("*SUBDEL", kill + "; sleep 0", ""));
    } else {
      options.setEnv["COMSPEC"] = WrappedInterpreter("*PKZIP*", "", kill);
    }
    const RunResult run = bench.Shrink(options);
    bench.InterpreterBeside("");
    EXPECT_EQ(run.status, kInterrupted) << run.output << run.errors;
    EXPECT_EQ(run.output.find(kComplete), std::string::npos) << run.output;
    EXPECT_FALSE(testsupport::PathExists(bench.work() + "/SUBDEL.BAT"));
    bench.ExpectNothingLost();
    bench.ExpectOutsideUntouched();
    if (c.update && !c.duringErase) {
      EXPECT_EQ(ReadAll(bench.archive()), oldArchive) << "the old archive changed";
    }

    const RunResult again = bench.Shrink();
    EXPECT_EQ(again.status, kDone) << again.output << again.errors;
    bench.ExpectNothingLost();
    bench.ExpectShrunk();
    EXPECT_EQ(bench.Restore().status, kDone);
    bench.ExpectTreeRestored(true);
  }
}

// An archiver that ends with 0 but lies in the archive it rewrote in place:
// entries dropped (as a careless tool would), an entry's bytes replaced by
// others of the same size and CRC, an entry's permission bits dropped or
// changed. The check refuses, the old archive comes back byte for byte and
// nothing is erased.
struct LieCase {
  const char* what;
  std::string lie;    // shell lines run on "$archive" after the real archiver
  const char* named;  // what the refusal names
};

const std::string kForge = "'" RELIABILITY_PYTHON "' '" RELIABILITY_SOURCE_DIR "/forge_archive_entry.py' ";

const LieCase kLies[] = {
    {"entries dropped",
     "'" RELIABILITY_PYTHON "' -c \"import zipfile,sys\n"
     "z=zipfile.ZipFile(sys.argv[1]); keep=[(i,z.read(i)) for i in z.infolist() if 'SAVE' not in i.filename]; z.close()\n"
     "o=zipfile.ZipFile(sys.argv[1],'w')\n"
     "[o.writestr(i,d) for i,d in keep]; o.close()\" \"$archive\"",
     "SAVE"},
    {"other bytes of the same size and CRC", kForge + "content \"$archive\" NOISE.BIN", "NOISE.BIN: changed since packed"},
    {"the permission bits dropped", kForge + "no-mode \"$archive\" SECRET.DAT", "SECRET.DAT: the archive keeps no permission bits"},
    {"other permission bits", kForge + "other-mode \"$archive\" SECRET.DAT",
     "permission bits differ from the archived copy"},
};

TEST(Outcome, LyingArchiverLeavesTheOldArchiveAndErasesNothing) {
  for (const LieCase& c : kLies) {
    for (const bool update : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (update ? ", update" : ", new archive"));
      NoteFault();
      ShrinkBench bench;
      bench.WriteFile("NOISE.BIN", NoiseBytes(4000, 12));
      bench.WriteFile("SECRET.DAT", "the owner's alone");
      chmod((bench.tree() + "/SECRET.DAT").c_str(), 0600);
      if (update) {
        PrepareUpdate(bench);
        // Readable by others, as a user may have made it: it comes back so.
        chmod(bench.archive().c_str(), 0644);
      } else {
        bench.WriteSampleTree();
        bench.Start();
      }
      const std::string oldArchive = update ? ReadAll(bench.archive()) : "";
      const TreeRecord expected = RecordTree(bench.tree());
      const std::string lied = Wrappers() / "lied";
      fs::remove(lied);
      WriteExecutable(Wrappers() / "lying/pkzip", "#!/bin/sh\n'" + testsupport::BinPath("pkzip") +
                                                      "' \"$@\" || exit $?\narchive=\"$4\"\n" + c.lie +
                                                      " && : > '" + lied + "'\nexit 0\n");
      bench.PathFirst(Wrappers() / "lying");
      const RunResult run = bench.Shrink();
      ASSERT_TRUE(testsupport::PathExists(lied)) << "the archiver told no lie\n" << run.output << run.errors;
      EXPECT_EQ(run.status, kNothingErased) << run.output << run.errors;
      EXPECT_NE(run.output.find("Nothing Erased"), std::string::npos) << run.output;
      EXPECT_NE(run.output.find(c.named), std::string::npos) << run.output;
      if (update) {
        EXPECT_EQ(ReadAll(bench.archive()), oldArchive) << "the old archive changed";
        EXPECT_EQ(ModeOf(bench.archive()), 0644) << "the old archive came back with other permissions";
      }
      const LossReport kept = CheckNothingLost(expected, bench.tree(), "(no archive)", {bench.archiveName()});
      EXPECT_TRUE(kept.lost.empty()) << Lines(kept.lost);
      EXPECT_FALSE(testsupport::PathExists(bench.work() + "/SUBDEL.BAT"));
      bench.ExpectOutsideUntouched();
    }
  }
}

// A signal sent to trovexcl alone while the archiver runs reaches the
// archiver through the interpreter, and the old archive is put back only
// after the archiver has ended: here one that, told to stop, takes a moment
// and then spoils the archive in place on its way out.
TEST(Outcome, AnArchiverStoppedByASignalEndsBeforeTheOldArchiveIsBack) {
  for (const char* signal : {"TERM", "HUP"}) {
    SCOPED_TRACE(signal);
    NoteFault();
    ShrinkBench bench;
    PrepareUpdate(bench);
    const std::string oldArchive = ReadAll(bench.archive());
    const std::string ended = Wrappers() / ("ended-" + std::string(signal));
    fs::remove(ended);
    WriteExecutable(Wrappers() / ("stopped-" + std::string(signal) + "/pkzip"),
                    "#!/bin/sh\n"
                    "trap 'sleep 1; for f in *.[Dd][Rr][Ss]; do printf spoilt > \"$f\"; done; : > \"" + ended +
                        "\"; exit 143' " + signal + "\n"
                    "read -r _ _ _ trovexcl _ < /proc/$PPID/stat\n"
                    "kill -s " + signal + " $trovexcl\n"
                    "while :; do sleep 0.01; done\n");
    bench.PathFirst(Wrappers() / ("stopped-" + std::string(signal)));
    const RunResult run = bench.Shrink();
    ASSERT_TRUE(AppearsSoon(ended)) << "the archiver was never stopped\n" << run.output << run.errors;
    EXPECT_EQ(run.status, kInterrupted) << run.output << run.errors;
    EXPECT_EQ(run.output.find(kComplete), std::string::npos) << run.output;
    EXPECT_EQ(ReadAll(bench.archive()), oldArchive) << "the old archive changed";
    EXPECT_FALSE(testsupport::PathExists(bench.work() + "/SUBDEL.BAT"));
    bench.ExpectNothingLost();
    bench.ExpectOutsideUntouched();
  }
}

// A restore stopped by a signal sent to trovexcl alone (here by the
// extractor itself as it starts) ends with the interrupt's status, not by the
// signal and not with the completion line; the same command then finishes.
TEST(Outcome, AnInterruptedRestoreSaysSoAndARerunFinishes) {
  for (const char* signal : {"TERM", "HUP"}) {
    SCOPED_TRACE(signal);
    NoteFault();
    ShrinkBench bench;
    bench.WriteSampleTree();
    bench.Start();
    ASSERT_EQ(bench.Shrink().status, kDone);
    const std::string wrappers = Wrappers() / ("restore-" + std::string(signal));
    WriteExecutable(wrappers + "/pkunzip", "#!/bin/sh\nread -r _ _ _ trovexcl _ < /proc/$PPID/stat\nkill -s " +
                                               std::string(signal) + " $trovexcl\nexec '" +
                                               testsupport::BinPath("pkunzip") + "' \"$@\"\n");
    bench.PathFirst(wrappers);
    const RunResult run = bench.Restore();
    EXPECT_EQ(run.status, kInterrupted) << run.output << run.errors;
    EXPECT_EQ(run.output.find("Processing Complete"), std::string::npos) << run.output;
    bench.PathFirst("");
    EXPECT_EQ(bench.Restore().status, kDone);
    bench.ExpectTreeRestored(true);
    bench.ExpectOutsideUntouched();
  }
}

// What a run cut off in the middle of an update leaves in the kept
// directory: a whole copy of the old archive is put back before anything
// else, a half one is never taken for it.
struct LeftoverCase {
  const char* what;
  const char* file;       // in the kept directory
  bool archiveDamaged;    // the archive under its name was rewritten when the run was cut off
};

const LeftoverCase kLeftovers[] = {
    {"a half copy, the archive whole", "old.part", false},
    {"a whole copy, the archive rewritten", "old", true},
};

TEST(Outcome, LeftoversOfACutOffUpdateLoseNothing) {
  for (const LeftoverCase& c : kLeftovers) {
    SCOPED_TRACE(c.what);
    NoteFault();
    ShrinkBench bench;
    PrepareUpdate(bench);
    const std::string oldArchive = ReadAll(bench.archive());
    const TreeRecord expected = RecordTree(bench.tree());
    const std::string keptDirectory = bench.tree() + "/." + bench.archiveName() + "\\kept";
    fs::create_directory(keptDirectory);
    std::ofstream(keptDirectory + "/" + c.file) << (c.archiveDamaged ? oldArchive : oldArchive.substr(0, 100));
    if (c.archiveDamaged) std::ofstream(bench.archive()) << oldArchive.substr(0, oldArchive.size() / 2);

    const RunResult run = bench.Shrink();
    EXPECT_EQ(run.status, kDone) << run.output << run.errors;
    EXPECT_FALSE(fs::exists(keptDirectory));
    bench.ExpectShrunk();
    EXPECT_EQ(bench.Restore().status, kDone);
    bench.ExpectTreeRestored(expected, true);
    bench.ExpectOutsideUntouched();
  }
}

// A file whose permission bits alone changed after a restore: the update
// adds it again, and the restore brings it back with its new bits.
TEST(Outcome, AChangeOfModeAloneIsTakenByTheUpdate) {
  NoteFault();
  ShrinkBench bench;
  bench.WriteSampleTree();
  bench.Start();
  ASSERT_EQ(bench.Shrink().status, kDone);
  ASSERT_EQ(bench.Restore().status, kDone);
  const std::string changed = bench.tree() + "/README.TXT";
  ASSERT_EQ(chmod(changed.c_str(), 0600), 0);
  const RunResult run = bench.Shrink();
  EXPECT_EQ(run.status, kDone) << run.output << run.errors;
  ASSERT_EQ(bench.Restore().status, kDone);
  struct stat restored {};
  ASSERT_EQ(stat(changed.c_str(), &restored), 0);
  EXPECT_EQ(restored.st_mode & 07777, 0600u);
}

// An edit a moment after the copy was made, within the same second, is
// newer: the update takes it, the check passes and the tree shrinks.
TEST(Outcome, AnEditWithinTheSecondOfItsCopyIsTakenByTheUpdate) {
  NoteFault();
  ShrinkBench bench;
  bench.WriteSampleTree();
  const std::string edited = bench.tree() + "/README.TXT";
  struct stat copied {};
  ASSERT_EQ(stat(edited.c_str(), &copied), 0);
  bench.Start();
  ASSERT_EQ(bench.Shrink().status, kDone);
  ASSERT_EQ(bench.Restore().status, kDone);
  std::ofstream(edited, std::ios::app) << "an edit\r\n";
  timespec times[2] = {copied.st_mtim, copied.st_mtim};
  times[1].tv_nsec = copied.st_mtim.tv_nsec < 999000000 ? copied.st_mtim.tv_nsec + 1000 : copied.st_mtim.tv_nsec;
  ASSERT_EQ(utimensat(AT_FDCWD, edited.c_str(), times, 0), 0);
  const TreeRecord expected = RecordTree(bench.tree());
  const RunResult run = bench.Shrink();
  EXPECT_EQ(run.status, kDone) << run.output << run.errors;
  EXPECT_EQ(bench.Restore().status, kDone);
  bench.ExpectTreeRestored(expected, true);
}

struct RefusalCase {
  const char* what;
  void (*arrange)(ShrinkBench& bench, RunOptions& options);
  int status;
  const char* text;  // a part of what is written
};

const RefusalCase kRefusals[] = {
    {"SUBDEL.BAT is a FIFO",
     [](ShrinkBench& bench, RunOptions&) { mkfifo((bench.work() + "/SUBDEL.BAT").c_str(), 0600); },
     kRefused, "SUBDEL.BAT here is no regular file"},
    {"the archive is a link",
     [](ShrinkBench& bench, RunOptions&) {
       fs::create_symlink("../../NOTES.TXT", bench.tree() + "/GAMES.DRS");
     },
     kNothingErased, "no regular file"},
    {"the archive is a FIFO",
     [](ShrinkBench& bench, RunOptions&) { mkfifo((bench.tree() + "/games.drs").c_str(), 0600); },
     kNothingErased, "no regular file"},
    {"COMSPEC writes no script",
     [](ShrinkBench&, RunOptions& options) { options.setEnv["COMSPEC"] = "/bin/true"; }, kNoInterpreter,
     "COMSPEC is no DOS interpreter"},
    {"COMSPEC is missing",
     [](ShrinkBench& bench, RunOptions& options) { options.setEnv["COMSPEC"] = bench.temp() / "nothing"; },
     kNoInterpreter, "COMSPEC can't be run"},
    // The erase runs through no other interpreter, even when COMSPEC names one.
    {"no interpreter beside the programs",
     [](ShrinkBench& bench, RunOptions& options) {
       bench.InterpreterBeside(bench.temp() / "nothing");
       options.setEnv["COMSPEC"] = testsupport::BinPath("doscmd");
     },
     kNoInterpreter, "Trovex's own DOSCMD can't be run"},
};

TEST(Outcome, RefusalsTouchNothing) {
  for (const RefusalCase& c : kRefusals) {
    SCOPED_TRACE(c.what);
    NoteFault();
    ShrinkBench bench;
    bench.WriteSampleTree();
    RunOptions options;
    c.arrange(bench, options);
    bench.Start();
    const RunResult run = bench.Shrink(options);
    EXPECT_EQ(run.status, c.status) << run.output << run.errors;
    EXPECT_NE(run.output.find(c.text), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Insufficient Disk Space"), std::string::npos) << run.output;
    bench.ExpectNothingLost();
    bench.ExpectOutsideUntouched(false);
  }
}

// A file size limit below what a run must write: no program is killed by
// SIGXFSZ; the write fails, the run says so and leaves nothing behind.
TEST(Outcome, AFileSizeLimitEndsCleanly) {
  const struct {
    const char* what;
    bool archived;  // shrunk and restored once before
    const char* flag;
    int status;
  } cases[] = {
      {"a new archive", false, "-Z", kNoSpace},
      {"an update", true, "-Z", kNoSpace},
      {"a restore", true, "-U", kExtractionFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NoteFault();
    ShrinkBench bench;
    bench.WriteSampleTree();
    bench.WriteFile("MEDIA/NOISE.BIN", NoiseBytes(2 << 20, 7));
    bench.Start();
    if (c.archived) {
      ASSERT_EQ(bench.Shrink().status, kDone);
      if (*c.flag == 'Z') {
        ASSERT_EQ(bench.Restore().status, kDone);
        bench.WriteFile("NEW.TXT", "added since");
      }
    }
    const TreeRecord expected = RecordTree(bench.tree());
    RunOptions options;
    options.shellPrefix = "ulimit -f 1000;";  // 512 KB or 1 MB, by the shell's block
    const RunResult run = bench.Run(c.flag, options);
    EXPECT_EQ(run.status, c.status) << run.output << run.errors;
    if (*c.flag == 'Z') {
      bench.ExpectNothingLost(expected);
      for (const auto& [path, entry] : RecordTree(bench.tree())) {
        EXPECT_TRUE(expected.contains(path)) << "left behind: " << path;
      }
    } else {
      for (const auto& [path, entry] : RecordTree(bench.tree())) {
        EXPECT_EQ(path.find(".pkunzip"), std::string::npos) << "left behind: " << path;
      }
    }
    bench.ExpectOutsideUntouched(false);
  }
}

// The work files a killed pkzip or pkunzip may leave (named with its
// process): a gone run's are removed and said so, a live run's are left
// alone; neither is ever packed.
TEST(Outcome, WorkFilesOfOtherRunsAreNeverPacked) {
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  waitpid(gone, nullptr, 0);
  const std::string dead = std::to_string(gone), live = std::to_string(getpid());
  const struct {
    const char* what;
    std::string name;
    int status;
    const char* said;
  } cases[] = {
      {"an archive a killed pkzip was writing", ".pkzip-" + dead + "-Ab3xYz", kDone, "removed, left by a run"},
      {"a file a killed pkunzip was writing", "SAVE/.pkunzip-" + dead + "-7", kDone, "removed, left by a run"},
      {"a file a running pkunzip is writing", "SAVE/.pkunzip-" + live + "-2", kNothingErased, "work file, left out"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NoteFault();
    ShrinkBench bench;
    bench.WriteSampleTree();
    bench.WriteFile(c.name, std::string(100000, 'w'));
    bench.Start();
    const RunResult run = bench.Shrink();
    EXPECT_EQ(run.status, c.status) << run.output << run.errors;
    EXPECT_NE((run.output + run.errors).find(c.said), std::string::npos) << run.output << run.errors;
    EXPECT_EQ(fs::exists(bench.tree() + "/" + c.name), c.status != kDone);
    const ArchiveView archive = ExtractForCheck(bench.archive());
    EXPECT_TRUE(archive.extracted) << archive.messages;
    EXPECT_FALSE(archive.files.contains(c.name)) << "a work file was packed";
    bench.ExpectNothingLost({c.name});
  }
}

// A shrink never removes directories, so the restore finds them: a group's
// directory (set-group-ID) and one everybody shares (sticky) keep their
// modes; made again after they were removed by hand, they get them back.
TEST(Outcome, DirectoriesComeBackWithTheirModes) {
  for (bool removedBetween : {false, true}) {
    SCOPED_TRACE(removedBetween ? "removed between shrink and restore" : "left by the shrink");
    NoteFault();
    ShrinkBench bench;
    bench.WriteSampleTree();
    ASSERT_EQ(chmod((bench.tree() + "/SAVE").c_str(), 02775), 0);
    ASSERT_EQ(chmod((bench.tree() + "/DATA").c_str(), 01777), 0);
    bench.Start();
    ASSERT_EQ(bench.Shrink().status, kDone);
    if (removedBetween) fs::remove_all(bench.tree() + "/SAVE");
    ASSERT_EQ(bench.Restore().status, kDone);
    struct stat save {}, data {};
    ASSERT_EQ(stat((bench.tree() + "/SAVE").c_str(), &save), 0);
    ASSERT_EQ(stat((bench.tree() + "/DATA").c_str(), &data), 0);
    EXPECT_EQ(save.st_mode & 07777, 02775u);
    EXPECT_EQ(data.st_mode & 07777, 01777u);
    bench.ExpectTreeRestored(true);
  }
}

// A name holding C1 controls (U+009B, which terminals take for ESC [, and
// U+0085) never reaches the terminal raw: not in the shrink's output, not
// in the restore's.
TEST(Outcome, ControlCharactersInNamesNeverReachTheOutput) {
  NoteFault();
  ShrinkBench bench;
  bench.WriteSampleTree();
  bench.WriteFile("csi\xC2\x9B" "31m.txt", "red");
  bench.WriteFile("SAVE/nel\xC2\x85.sav", "next line");
  bench.Start();
  for (const char* flag : {"-Z", "-U"}) {
    SCOPED_TRACE(flag);
    const RunResult run = bench.Run(flag);
    EXPECT_EQ(run.status, kDone) << run.output << run.errors;
    const std::string shown = run.output + run.errors;
    EXPECT_EQ(shown.find("\xC2\x9B"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("\xC2\x85"), std::string::npos) << shown;
  }
  bench.ExpectTreeRestored();
}

// A "\" in a directory above W would make W's DOS path name another
// directory (a look-alike made here): refused before anything runs.
TEST(Outcome, BackslashAboveTheWorkingDirectoryIsNotFound) {
  NoteFault();
  testsupport::TempTree temp;
  temp.WriteFile("A\\B/W/GAMES/FILE.TXT", "the real one");
  temp.WriteFile("A/B/W/GAMES/FILE.TXT", "the look-alike");
  RunOptions options;
  options.directory = temp / "A\\B/W";
  options.setEnv["PATH"] = ProgramSearchPath();
  options.unsetEnv = {"COMSPEC"};
  const RunResult run = RunBounded({testsupport::BinPath("trovexcl"), "-Z", "GAMES"}, options);
  EXPECT_EQ(run.status, kNotFound) << run.output << run.errors;
  EXPECT_EQ(ReadAll(temp / "A\\B/W/GAMES/FILE.TXT"), "the real one");
  EXPECT_EQ(ReadAll(temp / "A/B/W/GAMES/FILE.TXT"), "the look-alike");
}

// What the erase could not do is said: a read-only file it refuses, an
// interpreter killed while it erases. No completion line, status 206, and
// whatever was erased is in the archive.
TEST(Outcome, FilesLeftByTheEraseAreReported) {
  struct Case {
    const char* what;
    bool readOnly;
    const char* interpreterEnd;  // shell lines the interpreter runs instead of SUBDEL
  };
  for (const Case& c : {Case{"a read-only file", true, nullptr},
                        Case{"the interpreter killed as it starts the erase", false, "kill -KILL $$"}}) {
    SCOPED_TRACE(c.what);
    NoteFault();
    ShrinkBench bench;
    bench.WriteSampleTree();
    if (c.readOnly) chmod((bench.tree() + "/SAVE/SLOT1.SAV").c_str(), 0444);
    bench.Start();
    if (c.interpreterEnd != nullptr) bench.InterpreterBeside(WrappedInterpreter("*SUBDEL", c.interpreterEnd, ""));
    const RunResult run = bench.Shrink();
    bench.InterpreterBeside("");
    EXPECT_EQ(run.status, kNotAllErased) << run.output << run.errors;
    EXPECT_EQ(run.output.find(kComplete), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Not everything was erased"), std::string::npos) << run.output;
    if (c.readOnly) {
      EXPECT_NE(run.output.find("SLOT1.SAV"), std::string::npos) << run.output;
    }
    EXPECT_FALSE(testsupport::PathExists(bench.work() + "/SUBDEL.BAT"));
    bench.ExpectNothingLost();
    bench.ExpectOutsideUntouched();
  }
}

// Closed standard descriptors: an update with many new files still leaves a
// readable archive that gives the old and the new files back.
TEST(Outcome, ClosedDescriptorsKeepTheArchiveWhole) {
  for (const char* closing : {"exec 0</dev/null 1>&-;", "exec 2>&-;"}) {
    SCOPED_TRACE(closing);
    NoteFault();
    ShrinkBench bench;
    bench.WriteFile("OLD.TXT", "the old file");
    bench.Start();
    ASSERT_EQ(bench.Shrink().status, kDone);
    for (int i = 0; i < 300; ++i) bench.WriteFile("MANY/F" + std::to_string(i) + ".TXT", std::to_string(i));
    const TreeRecord expected = RecordTree(bench.tree());
    RunOptions options;
    options.shellPrefix = closing;
    const RunResult run = bench.Shrink(options);
    EXPECT_EQ(run.status, kDone) << run.output << run.errors;
    const ArchiveView view = ExtractForCheck(bench.archive());
    EXPECT_TRUE(view.extracted) << view.messages;
    bench.ExpectNothingLost(expected, {bench.archiveName()});
    EXPECT_EQ(bench.Restore().status, kDone);
    EXPECT_EQ(ReadAll(bench.tree() + "/OLD.TXT"), "the old file");
  }
}

// Short memory ends the run cleanly wherever it strikes: never a script left
// behind, never a lack of disk space claimed, nothing lost.
TEST(Outcome, ShortMemoryIsNeverTakenForLackOfSpace) {
  if (RELIABILITY_SANITIZED) GTEST_SKIP() << "the sanitizers reserve far more address space than any limit here";
  for (const int megabytes : {8, 16, 32, 64, 128}) {
    SCOPED_TRACE(std::to_string(megabytes) + " MB of address space");
    NoteFault();
    ShrinkBench bench;
    bench.WriteSampleTree();
    bench.WriteFile("NOISE.BIN", NoiseBytes(400000, 9));
    bench.Start();
    RunOptions options;
    options.shellPrefix = "ulimit -v " + std::to_string(megabytes * 1024) + ";";
    const RunResult run = bench.Shrink(options);
    EXPECT_EQ(run.signal, 0) << run.output << run.errors;
    EXPECT_EQ(run.output.find("Insufficient Disk Space"), std::string::npos) << run.output << run.errors;
    EXPECT_NE(run.status, kNoSpace);
    EXPECT_FALSE(testsupport::PathExists(bench.work() + "/SUBDEL.BAT"));
    bench.ExpectNothingLost();
    bench.ExpectOutsideUntouched();
  }
}

}  // namespace
}  // namespace reliability
