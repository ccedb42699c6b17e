// The erase-script steps of a shrink, and the lock that keeps two shrinks in
// one directory from mixing their scripts.
#include "common/erase_script.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "common/archive_check.h"
#include "common/commands.h"
#include "common/erase_script_lines.h"
#include "common/message_windows.h"
#include "host/dos_path.h"
#include "host/dos_search.h"
#include "host/runtime_error.h"
#include "textui/runner.h"

namespace common {

namespace {

// SUBDEL.BAT seen from inside the subdirectory, as a DOS name.
std::string ScriptFromSubdirectory() { return "..\\" + std::string(kEraseScriptFile); }

// Erases SUBDEL.BAT of the current directory; a failure is fatal.
void EraseScriptOrExit() {
  if (int error = host::EraseFile(kEraseScriptFile); error != 0) host::ExitWithRuntimeError(error);
}

}  // namespace

ParentLock::~ParentLock() {
  if (fd_ >= 0) close(fd_);  // closing the last descriptor releases the lock
}

bool ParentLock::Acquire() {
  if (fd_ >= 0) return true;
  const int fd = open("..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

ScriptStart WriteEraseScript(ParentLock& lock) {
  if (!lock.Acquire()) {
    ShowBusyMessage();
    return ScriptStart::kBusy;
  }
  // Under the lock no other operation is writing a script here, so a script
  // of ours found now is a crashed run's leftover and may be replaced.
  const std::string script = ScriptFromSubdirectory();
  if (host::FileAttributes(script) && !IsLeftoverEraseScript(host::ToHostPath(script).value_or(""))) {
    ShowScriptInTheWayMessage();
    return ScriptStart::kInTheWay;
  }
  if (textui::RunCommand(EraseScriptCommand()) != 0) return ScriptStart::kNotWritten;
  return ScriptStart::kWritten;
}

bool CheckAndRunEraseScript(const Subdirectory& subdirectory, int archiverStatus) {
  bool passed = false;
  if (archiverStatus == 0) {
    const std::string script = host::ToHostPath(ScriptFromSubdirectory()).value_or("");
    const std::string archive = host::ToHostPath(ArchiveFileName(subdirectory)).value_or("");
    passed = CheckArchive({script, archive, "", subdirectory.dosPath, nullptr}).passed;
  }
  if (!passed) ShowNothingErasedMessage();
  LeaveSubdirectory();
  if (!passed) {
    DropEraseScript();
    return false;
  }
  textui::RunCommand(RunEraseScriptCommand());
  EraseScriptOrExit();
  return true;
}

void LeaveAndDropEraseScript() {
  LeaveSubdirectory();
  DropEraseScript();
}

void DropEraseScript() {
  if (host::FileExists(kEraseScriptFile)) EraseScriptOrExit();
}

}  // namespace common
