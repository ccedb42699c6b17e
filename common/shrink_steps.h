// The steps of a shrink around its erase script SUBDEL.BAT, which lies in
// the directory above the subdirectory: the lock on that directory, writing
// the script under it, erasing the script again.
#pragma once

#include <string>

#include "host/unique_fd.h"

namespace common {

// An exclusive lock on the directory above the subdirectory, held from
// before the erase script is written until it is erased, so two operations
// on subdirectories of one directory never mix their scripts. Its
// descriptor is also the way back to that directory, whatever was moved
// meanwhile. Released when the object goes (or the process ends).
class ParentLock {
 public:
  // Locks the directory ".." without waiting; false when another holds it.
  bool Acquire();
  bool Held() const { return fd_.valid(); }
  // Changes back to the locked directory; 0 or the errno.
  int ReturnToParent() const;

 private:
  host::UniqueFd fd_;  // closing the last descriptor of the directory releases the lock
};

enum class ScriptStart {
  kWritten,        // the generator ran; SUBDEL.BAT exists in the directory above
  kNotWritten,     // the generator failed (a full disk): the script may be cut short
  kNoInterpreter,  // the command interpreter could not be started, or wrote no script at all
  kOutOfMemory,    // the interpreter could not be started for lack of memory
  kInTheWay,       // a SUBDEL.BAT this system did not write is there: nothing was run
  kNotAFile,       // SUBDEL.BAT there is no regular file (a FIFO, a link): nothing was run
};

// Step "write the erase script". Precondition: the current directory is the
// subdirectory and the lock is held. Makes sure a SUBDEL.BAT already in the
// directory above is a script this system left behind (it is then
// replaced), and runs "TREEWIPE >..\SUBDEL.BAT". Shows no window. On
// kInTheWay and kNotAFile nothing was run or touched. On the other failures
// a script cut short must not run (it would leave files behind while the
// shrink looked complete): the caller erases it.
ScriptStart WriteEraseScript();

// The erase script as seen from the subdirectory, as a host path.
std::string EraseScriptFromSubdirectory();

// Erases SUBDEL.BAT of the current directory if it exists; a failure ends
// the program with the run-time error report.
void DropEraseScript();

}  // namespace common
