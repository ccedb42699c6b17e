// The erase-script steps of a shrink: the script made new and locked, the
// leftover of a crashed run told from a file of the user's or of another
// user's, the generator's run into it.
#include "common/shrink_steps.h"

#include <cerrno>
#include <cstdint>
#include <optional>
#include <utility>

#include "common/commands.h"
#include "erase_format/erase_script_format.h"
#include "host/directory_fd.h"
#include "host/disk_trouble.h"
#include "host/file_copy.h"
#include "host/file_size_limit.h"
#include "host/file_status.h"
#include "host/inherited_acl.h"
#include "host/unnamed_file.h"
#include "textui/platform/runner.h"

namespace common {

namespace {

constexpr const char* kScriptName = "SUBDEL.BAT";

bool IsMemoryError(int error) { return error == ENOMEM || error == EAGAIN; }

}  // namespace

bool NoRoomLeft(int directoryFd, int fd) {
  // A write that failed this close to a limit met that limit: the generator
  // cuts its script back to its last whole line, so the file stops short of
  // the limit by up to a line.
  constexpr std::uint64_t kNearALimit = 64u << 10;
  const std::optional<host::FreeSpace> free = host::FreeSpaceAt(directoryFd);
  if (free && free->freeBlocks * free->blockSize < kNearALimit) return true;
  const std::optional<std::uint64_t> limit = host::FileSizeLimit();
  const std::optional<host::FileStatus> status = limit ? host::StatusOf(fd) : std::nullopt;
  return status && status->size + kNearALimit > *limit;
}

bool ParentDirectory::Open() {
  fd_ = host::OpenDirectory("..");
  return fd_.valid();
}

int ParentDirectory::ReturnToParent() const { return host::ChangeToHeldDirectory(fd_.get()); }

ScriptStart EraseScriptFile::Make(int parentFd) {
  parentFd_ = parentFd;
  // The name the interpreter's look-up (case ignored) takes for SUBDEL.BAT.
  if (std::optional<std::string> name = host::FindEntryNameIn(parentFd, kScriptName)) {
    if (std::optional<host::FileStatus> status = host::StatusAt(parentFd, *name)) {
      if (ScriptStart start = RemoveLeftover(*name, *status); start != ScriptStart::kWritten) return start;
    }
  }
  host::UniqueFd held;
  if (ScriptStart start = Publish(held); start != ScriptStart::kWritten) return start;
  // The lock passes on with the file (on Windows the descriptor held is one
  // of its own, locked once the maker's is closed): a run that took the
  // file for a leftover in between removed it, and this run is refused.
  const bool locked = host::TryLockExclusive(held.get());
  fd_ = std::move(held);
  return locked ? ScriptStart::kWritten : ScriptStart::kBusy;
}

// The script made locked and private before it takes its name: a run
// racing for the name finds a live run's lock, never a file it could take
// for a leftover. held gets the descriptor the interpreter can write the
// script beside, through its name, taken once the name is the file's.
ScriptStart EraseScriptFile::Publish(host::UniqueFd& held) {
  host::UnnamedFile file(parentFd_, kScriptName, 0600);
  if (!file.valid() || !host::TryLockExclusive(file.fd())) return NotMade();
  if (const int error = host::MakeOwnerOnly(file.fd()); error != 0) return NotMade(error);
  if (const int error = host::DropInheritedAcl(file.fd()); error != 0) return NotMade(error);
  if (!file.Publish()) return errno == EEXIST ? ScriptStart::kBusy : NotMade();
  held = host::ShareForWriting(file.fd());
  if (held.valid()) return ScriptStart::kWritten;
  const int error = errno;
  fd_ = file.Release();  // named now: dropped with the run
  return NotMade(error);
}

// A file at the script's name is removed only when it is plainly a
// leftover of this user's: a regular file of theirs, private as this
// system makes it, holding nothing but the start of a script, and locked
// by no live run. kWritten when it was removed.
ScriptStart EraseScriptFile::RemoveLeftover(const std::string& name, const host::FileStatus& status) {
  if (status.kind != host::FileKind::kRegular) return ScriptStart::kNotAFile;
  if (!host::OwnedByCurrentUserAt(parentFd_, name)) return ScriptStart::kAnotherUsers;
  const host::UniqueFd fd = host::OpenFileAt(parentFd_, name);
  const std::optional<host::FileStatus> opened = fd.valid() ? host::StatusOf(fd.get()) : std::nullopt;
  if (!opened || opened->identity != status.identity) return ScriptStart::kInTheWay;
  if (!host::TryLockExclusive(fd.get())) return ScriptStart::kBusy;
  // Private as this system makes it: no permission bits for others (a host
  // without them has none to give).
  if ((opened->unixMode & 077) != 0 || !erase_format::IsLeftoverEraseScript(fd.get())) return ScriptStart::kInTheWay;
  // A live run may have let it go just now and another made a new one.
  const std::optional<host::FileStatus> named = host::StatusAt(parentFd_, name);
  if (!named || named->identity != opened->identity) return ScriptStart::kBusy;
  if (const int error = host::RemoveFileAt(parentFd_, name); error != 0) return NotMade(error);
  return ScriptStart::kWritten;
}

ScriptStart EraseScriptFile::NotMade(int error) {
  error_ = error;
  return host::IsNoRoom(error_) ? ScriptStart::kNoRoom : ScriptStart::kNotMade;
}

bool EraseScriptFile::StillInPlace() const {
  if (!fd_.valid()) return false;
  const std::optional<host::FileStatus> named = host::StatusAt(parentFd_, kScriptName);
  const std::optional<host::FileStatus> held = host::StatusOf(fd_.get());
  return named && held && named->identity == held->identity;
}

int EraseScriptFile::Drop() {
  if (!fd_.valid()) return 0;
  int error = host::StatusAt(parentFd_, kScriptName) ? 0 : errno;
  if (error == 0 && StillInPlace()) error = host::RemoveFileAt(parentFd_, kScriptName);
  fd_.reset();
  return error;
}

GeneratorRun WriteEraseScript(const EraseScriptFile& script) {
  const textui::CommandRun run = textui::RunCommandChecked(EraseScriptCommand());
  if (!run.Started()) {
    return {IsMemoryError(run.startError) ? ScriptStart::kOutOfMemory : ScriptStart::kNoInterpreter, run.status};
  }
  if (!script.StillInPlace()) return {ScriptStart::kReplaced, run.status};
  // The generator writes its header first, whatever the tree holds: a script
  // still empty on a disk with room was never written by it (COMSPEC names
  // a program that is no DOS interpreter, a shell).
  const std::optional<host::FileStatus> status = host::StatusOf(script.fd());
  if (!status) return {ScriptStart::kGeneratorFailed, run.status};
  if (status->size == 0 && !NoRoomLeft(script.parentFd(), script.fd())) return {ScriptStart::kNotAnInterpreter, run.status};
  if (run.status == 0 && status->size > 0) return {ScriptStart::kWritten, run.status};
  // A script cut short by a full disk, or a generator that failed for
  // another reason.
  return {NoRoomLeft(script.parentFd(), script.fd()) ? ScriptStart::kNoRoom : ScriptStart::kGeneratorFailed, run.status};
}

}  // namespace common
