// The erase-script steps of a shrink, and the lock that keeps two shrinks in
// one directory from mixing their scripts.
#include "common/shrink_steps.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "common/commands.h"
#include "erase_format/erase_script_format.h"
#include "host/dos_path.h"
#include "host/dos_search.h"
#include "host/unique_fd.h"
#include "host/runtime_error.h"
#include "textui/platform/runner.h"

namespace common {

namespace {

// SUBDEL.BAT seen from inside the subdirectory, as a DOS name.
std::string ScriptFromSubdirectory() { return "..\\" + std::string(kEraseScriptFile); }

enum class FileKind { kMissing, kRegular, kOther };

// What lies at a host path, never following a link and never opening it (a
// FIFO would block the opener).
FileKind KindOf(const std::string& hostPath) {
  struct stat status {};
  if (lstat(hostPath.c_str(), &status) != 0) return FileKind::kMissing;
  return S_ISREG(status.st_mode) ? FileKind::kRegular : FileKind::kOther;
}

bool IsMemoryError(int error) { return error == ENOMEM || error == EAGAIN; }

}  // namespace

bool ParentLock::Acquire() {
  if (fd_.valid()) return true;
  host::UniqueFd fd(open("..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid() || flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return false;
  fd_ = std::move(fd);
  return true;
}

int ParentLock::ReturnToParent() const { return fchdir(fd_.get()) == 0 ? 0 : errno; }

std::string EraseScriptFromSubdirectory() { return host::ToHostPath(ScriptFromSubdirectory()).value_or(""); }

ScriptStart WriteEraseScript() {
  // Under the lock no other operation is writing a script here, so a script
  // of ours found now is a crashed run's leftover and may be replaced.
  const std::string script = EraseScriptFromSubdirectory();
  switch (KindOf(script)) {
    case FileKind::kMissing: break;
    case FileKind::kOther: return ScriptStart::kNotAFile;
    case FileKind::kRegular:
      if (!erase_format::IsLeftoverEraseScript(script)) return ScriptStart::kInTheWay;
      break;
  }
  const textui::CommandRun run = textui::RunCommandChecked(EraseScriptCommand());
  if (!run.Started()) return IsMemoryError(run.startError) ? ScriptStart::kOutOfMemory : ScriptStart::kNoInterpreter;
  if (run.status != 0) return ScriptStart::kNotWritten;
  // The generator writes its header first, whatever the tree holds: a script
  // that is missing or empty was never written by it (COMSPEC names a
  // program that is no interpreter).
  const std::string written = EraseScriptFromSubdirectory();
  struct stat status {};
  if (lstat(written.c_str(), &status) != 0 || status.st_size == 0) return ScriptStart::kNoInterpreter;
  return ScriptStart::kWritten;
}

void DropEraseScript() {
  if (!host::FileExists(kEraseScriptFile)) return;
  if (int error = host::EraseFile(kEraseScriptFile); error != 0) host::ExitWithRuntimeError(error);
}

}  // namespace common
