// The erase-script steps of a shrink: the script made new and locked, the
// leftover of a crashed run told from a file of the user's or of another
// user's, the generator's run into it.
#include "common/shrink_steps.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>

#include "common/commands.h"
#include "erase_format/erase_script_format.h"
#include "host/inherited_acl.h"
#include "host/name_lookup.h"
#include "host/unnamed_file.h"
#include "textui/platform/runner.h"

namespace common {

namespace {

constexpr const char* kScriptName = "SUBDEL.BAT";

bool IsMemoryError(int error) { return error == ENOMEM || error == EAGAIN; }

// The name in the directory that the interpreter's look-up (case ignored)
// takes for SUBDEL.BAT; nullopt when there is none.
std::optional<std::string> ScriptNameIn(int parentFd) {
  const std::string directory = "/proc/self/fd/" + std::to_string(parentFd);
  return host::FindEntryName(directory, kScriptName);
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

bool IsNoRoomError(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

bool NoRoomLeft(int fd) {
  // A write that failed this close to a limit met that limit: the generator
  // cuts its script back to its last whole line, so the file stops short of
  // the limit by up to a line.
  constexpr std::uint64_t kNearALimit = 64u << 10;
  struct statvfs volume {};
  if (fstatvfs(fd, &volume) == 0 && static_cast<std::uint64_t>(volume.f_bavail) * volume.f_frsize < kNearALimit) {
    return true;
  }
  struct rlimit limit {};
  struct stat status {};
  return getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && fstat(fd, &status) == 0 &&
         static_cast<std::uint64_t>(status.st_size) + kNearALimit > limit.rlim_cur;
}

bool ParentDirectory::Open() {
  fd_.reset(open("..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return fd_.valid();
}

int ParentDirectory::ReturnToParent() const { return fchdir(fd_.get()) == 0 ? 0 : errno; }

ScriptStart EraseScriptFile::Make(int parentFd) {
  parentFd_ = parentFd;
  if (std::optional<std::string> name = ScriptNameIn(parentFd)) {
    struct stat status {};
    if (fstatat(parentFd, name->c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
      if (ScriptStart start = RemoveLeftover(*name, status); start != ScriptStart::kWritten) return start;
    }
  }
  // Locked and private before it takes its name: a run racing for the name
  // finds a live run's lock, never a file it could take for a leftover.
  host::UnnamedFile file(parentFd, kScriptName, 0600);
  if (!file.valid() || flock(file.fd(), LOCK_EX | LOCK_NB) != 0 || fchmod(file.fd(), 0600) != 0 ||
      host::DropInheritedAcl(file.fd()) != 0) {
    return NotMade();
  }
  if (!file.Publish()) return errno == EEXIST ? ScriptStart::kBusy : NotMade();
  fd_ = file.Release();
  return ScriptStart::kWritten;
}

// A file at the script's name is removed only when it is plainly a
// leftover of this user's: a regular file of theirs, private as this
// system makes it, holding nothing but the start of a script, and locked
// by no live run. kWritten when it was removed.
ScriptStart EraseScriptFile::RemoveLeftover(const std::string& name, const struct stat& status) {
  if (!S_ISREG(status.st_mode)) return ScriptStart::kNotAFile;
  if (status.st_uid != geteuid()) return ScriptStart::kAnotherUsers;
  const host::UniqueFd fd(openat(parentFd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat opened {};
  if (!fd.valid() || fstat(fd.get(), &opened) != 0 || !SameFile(opened, status)) return ScriptStart::kInTheWay;
  if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return ScriptStart::kBusy;
  if ((opened.st_mode & 077) != 0 || !erase_format::IsLeftoverEraseScript(fd.get())) return ScriptStart::kInTheWay;
  // A live run may have let it go just now and another made a new one.
  struct stat named {};
  if (fstatat(parentFd_, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(named, opened)) {
    return ScriptStart::kBusy;
  }
  if (unlinkat(parentFd_, name.c_str(), 0) != 0) return NotMade();
  return ScriptStart::kWritten;
}

ScriptStart EraseScriptFile::NotMade() {
  error_ = errno;
  return IsNoRoomError(error_) ? ScriptStart::kNoRoom : ScriptStart::kNotMade;
}

bool EraseScriptFile::StillInPlace() const {
  struct stat named {}, held {};
  return fd_.valid() && fstatat(parentFd_, kScriptName, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         fstat(fd_.get(), &held) == 0 && SameFile(named, held);
}

int EraseScriptFile::Drop() {
  if (!fd_.valid()) return 0;
  struct stat named {};
  int error = fstatat(parentFd_, kScriptName, &named, AT_SYMLINK_NOFOLLOW) != 0 ? errno : 0;
  if (error == 0 && StillInPlace() && unlinkat(parentFd_, kScriptName, 0) != 0) error = errno;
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
  struct stat status {};
  if (fstat(script.fd(), &status) != 0) return {ScriptStart::kGeneratorFailed, run.status};
  if (status.st_size == 0 && !NoRoomLeft(script.fd())) return {ScriptStart::kNotAnInterpreter, run.status};
  if (run.status == 0 && status.st_size > 0) return {ScriptStart::kWritten, run.status};
  // A script cut short by a full disk, or a generator that failed for
  // another reason.
  return {NoRoomLeft(script.fd()) ? ScriptStart::kNoRoom : ScriptStart::kGeneratorFailed, run.status};
}

}  // namespace common
