// The steps of a shrink around its erase script SUBDEL.BAT, which lies in
// the directory above the subdirectory: writing it under a lock on that
// directory, checking the archive before it runs, running it, erasing it.
#pragma once

#include "common/subdirectory.h"

namespace common {

// An exclusive lock on the directory above the subdirectory, held from
// before the erase script is written until it is erased, so two operations
// on subdirectories of one directory never mix their scripts. Released when
// the object goes (or the process ends).
class ParentLock {
 public:
  ParentLock() = default;
  ~ParentLock();
  ParentLock(const ParentLock&) = delete;
  ParentLock& operator=(const ParentLock&) = delete;

  // Locks the directory ".." without waiting; false when another holds it.
  bool Acquire();

 private:
  int fd_ = -1;
};

enum class ScriptStart {
  kWritten,     // the generator ran; SUBDEL.BAT exists in the directory above
  kNotWritten,  // the generator failed (a full disk): the script may be cut short
  kBusy,        // another operation holds the lock: the busy window was shown
  kInTheWay,    // a SUBDEL.BAT this system did not write is there: its window was shown
};

// Step "write the erase script". Precondition: the current directory is the
// subdirectory. Takes the lock, makes sure a SUBDEL.BAT already in the
// directory above is a script this system left behind (it is then
// replaced), and runs "TREEWIPE >..\SUBDEL.BAT". On kBusy and kInTheWay
// nothing was run or touched, and the caller leaves the subdirectory. On
// kNotWritten a script cut short must not run (it would leave files behind
// while the shrink looked complete): the caller takes the insufficient-space
// way out, which erases it.
ScriptStart WriteEraseScript(ParentLock& lock);

// Step "check and run the erase script". Precondition: the current directory
// is the subdirectory and the archiver has run with exit status
// archiverStatus. The script runs only when that status is 0 and the archive
// holds every file the script names with the same size and time, and each
// such file on disk still matches. Then: changes to ".." (fatal on failure),
// runs "SUBDEL" when the check held (otherwise shows the nothing-erased
// window), erases SUBDEL.BAT (fatal on failure). True when the script ran.
bool CheckAndRunEraseScript(const Subdirectory& subdirectory, int archiverStatus);

// The end of the insufficient-space way out, after its window: changes to
// ".." (fatal on failure) and erases SUBDEL.BAT if it is there (fatal on
// failure).
void LeaveAndDropEraseScript();

// Erases SUBDEL.BAT of the current directory if it exists; a failure ends
// the program with the run-time error report.
void DropEraseScript();

}  // namespace common
