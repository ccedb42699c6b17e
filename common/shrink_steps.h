// The steps of a shrink around its erase script SUBDEL.BAT, which lies in
// the directory above the subdirectory: the way back to that directory, the
// script file made new and held open, the generator writing into it.
#pragma once

#include <cerrno>
#include <string>

#include "host/file_status.h"
#include "host/unique_fd.h"

namespace common {

// The directory above the subdirectory, held open from the start: the way
// back to it, whatever was moved meanwhile.
class ParentDirectory {
 public:
  // Opens ".."; false when it can't.
  bool Open();
  bool Held() const { return fd_.valid(); }
  int fd() const { return fd_.get(); }
  // Changes back to it; 0 or the errno.
  int ReturnToParent() const;

 private:
  host::UniqueFd fd_;
};

enum class ScriptStart {
  kWritten,          // the generator ran; SUBDEL.BAT holds its script
  kNoRoom,           // no room left on the disk for SUBDEL.BAT: it could not be made, or was cut short
  kGeneratorFailed,  // the generator ended with a failure status, with room on the disk
  kNoInterpreter,    // the command interpreter could not be started
  kNotAnInterpreter, // the command interpreter ran, but wrote no script at all (a shell, no DOS interpreter)
  kOutOfMemory,      // the interpreter could not be started for lack of memory
  kBusy,             // another run of this user's holds the SUBDEL.BAT there
  kInTheWay,         // a SUBDEL.BAT this system did not write is there
  kAnotherUsers,     // the SUBDEL.BAT there belongs to another user
  kNotAFile,         // SUBDEL.BAT there is no regular file (a FIFO, a link)
  kNotMade,          // SUBDEL.BAT could not be made but for lack of room (no right to write there): error()
  kReplaced,         // the name SUBDEL.BAT no longer leads to the file made
};

// True when the file fd in the directory directoryFd can't grow by much:
// its file system has next to no room left for this user, or it is close
// to the process's file size limit.
bool NoRoomLeft(int directoryFd, int fd);

// The erase script of this run. It is made new (never a file found at its
// name), mode 0600 without an inherited ACL, so no one else can read the
// tree's names in it or change a line; and it is locked while this run
// holds it, which tells a live run's script from a crashed run's leftover.
// Only its owner can open it, so no one else can hold that lock. The check
// and the erase read it through the descriptor held here, never by name.
class EraseScriptFile {
 public:
  EraseScriptFile() = default;
  EraseScriptFile(const EraseScriptFile&) = delete;
  EraseScriptFile& operator=(const EraseScriptFile&) = delete;

  // Makes SUBDEL.BAT in the directory parentFd, first removing a leftover
  // of this user's that no live run holds. kWritten when made (empty);
  // otherwise nothing was touched.
  ScriptStart Make(int parentFd);
  // The errno of a Make that ended kNotMade.
  int error() const { return error_; }
  bool Held() const { return fd_.valid(); }
  int fd() const { return fd_.get(); }
  int parentFd() const { return parentFd_; }
  // True while the name SUBDEL.BAT in the directory leads to this file.
  bool StillInPlace() const;
  // Erases the name if it still leads to this file; 0 or the errno, ENOENT
  // when the name is gone (a name that leads elsewhere now is not this
  // run's to erase). The file is let go either way. Async-signal-safe.
  int Drop();

 private:
  ScriptStart RemoveLeftover(const std::string& name, const host::FileStatus& status);
  ScriptStart Publish(host::UniqueFd& held);

  // kNotMade, or kNoRoom when the error says the disk is full.
  ScriptStart NotMade(int error = errno);

  int parentFd_ = -1;
  host::UniqueFd fd_;
  int error_ = 0;
};

// Step "write the erase script". Precondition: the current directory is the
// subdirectory and the script was made. Runs "TREEWIPE >..\SUBDEL.BAT" and
// makes sure the generator wrote into the very file made. Shows no window.
// On failures a script cut short must not run (it would leave files behind
// while the shrink looked complete): the caller drops it.
struct GeneratorRun {
  ScriptStart start = ScriptStart::kWritten;
  int status = 0;  // the interpreter's exit status
};
GeneratorRun WriteEraseScript(const EraseScriptFile& script);

}  // namespace common
