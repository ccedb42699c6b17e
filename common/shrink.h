// The shrink of one subdirectory, in its safety-critical order: the lock,
// the erase script, the new-archive or update branch, the space check, the
// archiver, the archive's presence, the archive check, SUBDEL, SUBDEL.BAT
// erased. Both front ends run it; they supply only how the archiver is shown
// and how the outcome is reported after the windows shown here.
#pragma once

#include <cstdint>
#include <string>

#include "common/subdirectory.h"
#include "textui/platform/runner.h"

namespace common {

enum class ShrinkOutcome {
  kDone,              // the erase script ran and every file it named is gone
  kNoSpace,           // no room to update, or no archive made: "Insufficient Disk Space" shown
  kNothingErased,     // the generator or the archiver failed, or the check refused: its window shown
  kArchiveNotAFile,   // NAME.DRS is a link, a FIFO or a directory: nothing packed, window shown
  kRefused,           // another run holds the lock, or SUBDEL.BAT is in the way: window shown
  kInterrupted,       // SIGINT, SIGTERM or SIGHUP came: stopped before any further erase, no window
  kNotAllErased,      // files the script named are left: window shown
  kOutOfMemory,       // memory ran short (here or in the archiver): nothing erased, window shown
  kNoInterpreter,     // COMSPEC can't be run: nothing done, window shown
  kToolMissing,       // the generator TREEWIPE can't be found: nothing done, window shown
  kCantWrite,         // no right to write SUBDEL.BAT or the archive (nor a read-only disk): nothing erased, window shown
  kAbandoned,         // the front end could not prepare the archiver's screen: all undone silently
};

struct ShrinkResult {
  ShrinkOutcome outcome = ShrinkOutcome::kDone;
  bool newArchive = false;  // the new-archive branch was taken
  int signal = 0;           // for kInterrupted: the signal that came first
  // What the archive does not keep of the files erased ("not kept in the
  // archive: ..."), for the front end to show with the result; empty when
  // it keeps all of it.
  std::string unkeptNotice;
};

// What a front end supplies: how the archiver is shown.
class ShrinkFrontEnd {
 public:
  // Called right before the archiver runs; false ends the shrink (nothing
  // erased, everything undone).
  virtual bool BeforeArchiver(bool newArchive) = 0;
  virtual textui::CommandRun RunArchiver(const std::string& command) = 0;
  // While the archive check runs: how far it is, the bytes of the archive's
  // entries done of all of theirs, at its start, a few times a second and,
  // once called, always once more at its end (final). Asked for only where
  // it can be shown.
  virtual bool ShowsCheckProgress() const = 0;
  virtual void ShowCheckProgress(std::uint64_t done, std::uint64_t total, bool final) = 0;

 protected:
  ~ShrinkFrontEnd() = default;
};

// Precondition: the current directory is the entered subdirectory. Ends in
// the directory above it (the one it was entered from, reached through a
// descriptor held from the start, whatever was moved meanwhile) on every
// way out. A failure to get back there or to erase SUBDEL.BAT ends the
// program with the run-time error report.
ShrinkResult ShrinkSubdirectory(const Subdirectory& subdirectory, ShrinkFrontEnd& frontEnd);

}  // namespace common
