// The one shrink sequence both front ends run, with what keeps it safe under
// faults: the old archive kept until the check passed, interrupts that stop
// it between steps, memory that runs short, and the outcome of the erase
// examined afterwards.
#include "common/shrink.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/archive_check.h"
#include "common/commands.h"
#include "common/file_size.h"
#include "common/kept_archive.h"
#include "common/message_windows.h"
#include "common/shrink_steps.h"
#include "erase_format/erase_proof.h"
#include "erase_format/erase_script_format.h"
#include "host/dos_path.h"
#include "host/dos_search.h"
#include "host/handed_descriptors.h"
#include "host/program_search.h"
#include "host/scratch_file.h"
#include "host/tree_path.h"
#include "host/unique_fd.h"
#include "host/runtime_error.h"
#include "textui/platform/terminal_signals.h"

namespace common {

namespace {

constexpr std::size_t kShownFilesLeft = kShownFailures;
constexpr const char* kMovedAway = "the subdirectory was moved during the run";
constexpr const char* kScriptReplaced = "SUBDEL.BAT was replaced during the run";
constexpr const char* kTheArchive = "The .DRS File";
// Statuses above this are 128 + the signal that ended a program.
constexpr int kKilledBySignal = 128;

bool IsRegularOrMissing(const std::string& hostPath) {
  struct stat status {};
  return lstat(hostPath.c_str(), &status) != 0 || S_ISREG(status.st_mode);
}

// The interpreter that runs the erase, whatever COMSPEC names: the bundled
// one, which erases by the check's proof alone.
std::string EraseInterpreter() { return host::BundledProgramDirectory() + "/doscmd"; }

// The first few names of a list of count names, for a window, with a last
// row telling how many more there are.
std::vector<std::string> FirstFew(const std::vector<std::string>& firstNames, std::size_t count) {
  std::vector<std::string> rows = firstNames;
  if (count > rows.size()) rows.push_back("and " + std::to_string(count - rows.size()) + " more");
  return rows;
}

// While it lives, a file size limit makes a write fail (EFBIG), a failure
// the shrink reports, instead of ending the process by SIGXFSZ between two
// steps, with the old archive's copy half made and SUBDEL.BAT left behind.
// The programs the shrink starts meanwhile inherit it.
class FileSizeLimitAsError {
 public:
  FileSizeLimitAsError() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &before_);
  }
  ~FileSizeLimitAsError() { sigaction(SIGXFSZ, &before_, nullptr); }
  FileSizeLimitAsError(const FileSizeLimitAsError&) = delete;
  FileSizeLimitAsError& operator=(const FileSizeLimitAsError&) = delete;

 private:
  struct sigaction before_ {};
};

class ShrinkRun {
 public:
  ShrinkRun(const Subdirectory& subdirectory, ShrinkFrontEnd& frontEnd)
      : subdirectory_(subdirectory), frontEnd_(frontEnd), interrupts_(&EmergencyCleanup, this) {}
  ShrinkRun(const ShrinkRun&) = delete;
  ShrinkRun& operator=(const ShrinkRun&) = delete;

  ShrinkResult Run() {
    try {
      return Steps();
    } catch (const std::bad_alloc&) {
      return OutOfMemory();
    }
  }

 private:
  ShrinkResult Steps() {
    if (!parent_.Open()) {
      ShowBusyMessage();
      return Refused();
    }
    // The erase can only go through the interpreter that erases by the proof.
    if (!host::IsRunnableFile(EraseInterpreter())) {
      ShowNoEraseInterpreterMessage();
      return Refused(ShrinkOutcome::kNoInterpreter);
    }
    // A generator that can't be found would write no script, which is no
    // matter of disk space.
    if (!host::FindProgram(kGeneratorWord)) {
      ShowToolMissingMessage(kGeneratorWord);
      return Refused(ShrinkOutcome::kToolMissing);
    }
    subdirectoryFd_.reset(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    kept_.emplace(subdirectoryFd_.get(), ArchiveHostPath(), subdirectory_.name);
    if (!kept_->RecoverLeftover()) return NothingErased({"the old archive could not be put back"});
    if (!IsRegularOrMissing(ArchiveHostPath())) {
      ShowArchiveNotAFileMessage();
      return Refused(ShrinkOutcome::kArchiveNotAFile);
    }
    if (Interrupted()) return StopForInterrupt();
    if (std::optional<ShrinkResult> failed = WriteScript()) return *failed;
    if (Interrupted()) return StopForInterrupt();
    result_.newArchive = !host::FileExists(ArchiveFileName(subdirectory_));
    if (!result_.newArchive) {
      ShowArchiveExistsMessage();
      if (Interrupted()) return StopForInterrupt();
      if (!EnoughSpaceToUpdate(ArchiveFileName(subdirectory_))) return NoSpace();
      if (const int error = kept_->Keep(); error != 0) {
        return IsNoRoomError(error) ? NoSpace() : CantWrite(kTheArchive, {"its copy: " + std::string(strerror(error))});
      }
    }
    return PackAndErase();
  }

  // The erase-script step; nullopt when the script was written. Only a disk
  // without room is "Insufficient Disk Space"; each other cause has a
  // message of its own.
  std::optional<ShrinkResult> WriteScript() {
    GeneratorRun run{script_.Make(parent_.fd())};
    if (run.start == ScriptStart::kWritten) run = WriteEraseScript(script_);
    if (run.start != ScriptStart::kWritten && Interrupted()) return StopForInterrupt();
    switch (run.start) {
      case ScriptStart::kWritten: return std::nullopt;
      case ScriptStart::kNoRoom: return NoSpace();
      case ScriptStart::kGeneratorFailed: return ProgramFailed(kGeneratorWord, {EndedWith(run.status)});
      case ScriptStart::kNotMade: return CantWrite("SUBDEL.BAT here", {strerror(script_.error())});
      case ScriptStart::kOutOfMemory: return OutOfMemory();
      case ScriptStart::kNoInterpreter:
        ShowNoInterpreterMessage();
        return Undo(ShrinkOutcome::kNoInterpreter);
      case ScriptStart::kNotAnInterpreter:
        ShowNotAnInterpreterMessage();
        return Undo(ShrinkOutcome::kNoInterpreter);
      case ScriptStart::kReplaced: return NothingErased({kScriptReplaced});
      case ScriptStart::kBusy: ShowBusyMessage(); return Refused();
      case ScriptStart::kInTheWay: ShowScriptInTheWayMessage(); return Refused();
      case ScriptStart::kAnotherUsers: ShowScriptOfAnotherUserMessage(); return Refused();
      case ScriptStart::kNotAFile: ShowScriptNotAFileMessage(); return Refused();
    }
    return Refused();
  }

  ShrinkResult PackAndErase() {
    if (!frontEnd_.BeforeArchiver(result_.newArchive)) return Undo(ShrinkOutcome::kAbandoned);
    const textui::CommandRun archiver = frontEnd_.RunArchiver(result_.newArchive
                                                                 ? NewArchiveCommand(subdirectory_)
                                                                 : UpdateArchiveCommand(subdirectory_));
    // Ctrl-C typed in trovex's window reaches the archiver alone.
    if (Interrupted() || archiver.status == kKilledBySignal + SIGINT) return StopForInterrupt();
    if (!archiver.Started()) {
      if (archiver.startError == ENOMEM || archiver.startError == EAGAIN) return OutOfMemory();
      ShowNoInterpreterMessage();
      return Undo(ShrinkOutcome::kNoInterpreter);
    }
    if (archiver.status == kArchiverOutOfMemory) return OutOfMemory();
    // An archiver that died by a signal (a thread it could not start, a
    // crash) says nothing about the disk.
    if (archiver.status > kKilledBySignal) return ArchiverFailed(archiver.status);
    if (archiver.status == 0 || archiver.status == kArchiverLeftSomeOut) {
      // The one sign of an archiver of unknown statuses that it had no room.
      if (result_.newArchive && !host::FileExists(ArchiveFileName(subdirectory_))) return NoSpace();
      return CheckAndErase();
    }
    if (archiver.status == kArchiverCantWrite) return ArchiveNotWritten();
    return ArchiverFailed(archiver.status);
  }

  // The archiver could not write its archive: no room (a full disk, a file
  // size limit), or no right to write in the subdirectory.
  ShrinkResult ArchiveNotWritten() {
    if (faccessat(subdirectoryFd_.get(), ".", W_OK, AT_EACCESS) != 0) {
      return CantWrite(kTheArchive, {"the subdirectory: " + std::string(strerror(errno))});
    }
    return NoSpace();
  }

  ShrinkResult ArchiverFailed(int status) {
    if (status == kArchiverNamesClash) return ProgramFailed(kArchiverWord, {"names clash: the update would lose an entry"});
    if (status == kArchiverCantRead) {
      return ProgramFailed(kArchiverWord, {EndedWith(status), "a file could not be read, or changed while it was packed"});
    }
    return ProgramFailed(kArchiverWord, {EndedWith(status)});
  }

  static std::string EndedWith(int status) { return "it ended with status " + std::to_string(status); }

  ShrinkResult CheckAndErase() {
    // Moved away, the tree no longer lies under the names the script gives.
    if (!InPlace()) return NothingErased({kMovedAway});
    proof_ = host::MakeScratchFile("trovex-erase-proof");
    if (!proof_.valid()) return errno == ENOMEM ? OutOfMemory() : NothingErased({"the check's proof can't be made"});
    CheckRequest request{script_.fd(), subdirectoryFd_.get(), proof_.get(), ArchiveHostPath(),
                         kept_->Held() ? kept_->HostPath() : std::string(), subdirectory_.dosPath,
                         &interrupts_.Interrupted()};
    if (frontEnd_.ShowsCheckProgress()) {
      request.progress = [this](std::uint64_t done, std::uint64_t total, bool final) {
        frontEnd_.ShowCheckProgress(done, total, final);
      };
    }
    const ArchiveCheck check = CheckArchive(request);
    if (Interrupted()) return StopForInterrupt();
    std::vector<std::string> reasons;
    for (const CheckFailure& failure : check.failures) {
      if (failure.problem == CheckProblem::kOutOfMemory) return OutOfMemory();
      if (failure.problem == CheckProblem::kInterrupted) return StopForInterrupt();
      reasons.push_back(failure.name + ": " + FailureText(failure));
    }
    if (!check.passed) return NothingErased(reasons);
    result_.unkeptNotice = check.unkeptNotice;
    if (!script_.StillInPlace()) return NothingErased({kScriptReplaced});
    if (!RoomToRestore(check)) return NoSpace();
    // From here on the new archive is the only one: the old one must never
    // come back over it once a file was erased.
    if (!kept_->Drop()) return NothingErased({"the old archive's kept copy could not be removed"});
    ReturnToParent();
    if (Interrupted()) return StopForInterrupt();
    if (!InPlace()) return NothingErased({kMovedAway});
    return RunEraseScript();
  }

  // A shrink never erases what its restore could not write back on the same
  // file system: names of one file come back as files of their own.
  bool RoomToRestore(const ArchiveCheck& check) const {
    if (check.restoreBytes <= check.freedBytes) return true;
    struct statvfs volume {};
    if (fstatvfs(subdirectoryFd_.get(), &volume) != 0) return false;
    const std::uint64_t free = static_cast<std::uint64_t>(volume.f_bavail) * volume.f_frsize;
    return free >= check.restoreBytes - check.freedBytes;
  }

  // The erase script runs through the interpreter that erases by the proof,
  // handed the script, its proof and the subdirectory as descriptors.
  ShrinkResult RunEraseScript() {
    textui::CommandRun erase;
    {
      const host::HandedDescriptors handed({script_.fd(), proof_.get(), subdirectoryFd_.get()});
      if (!handed.valid()) return NothingErased({"the erase script can't be handed over"});
      setenv(erase_format::kHandedEraseVariable, handed.Text().c_str(), 1);
      erase = textui::RunCommandChecked(RunEraseScriptCommand(), EraseInterpreter());
      unsetenv(erase_format::kHandedEraseVariable);
    }
    std::vector<std::string> left;
    std::size_t leftCount = 0;
    const bool reread = ForEachFileLeft([&](const std::string& name) {
      if (left.size() < kShownFilesLeft) left.push_back(name);
      ++leftCount;
    });
    // The script ran: erasing it now is fatal on failure.
    if (int error = script_.Drop(); error != 0) host::ExitWithRuntimeError(error);
    if (Interrupted()) return Stopped(ShrinkOutcome::kInterrupted);
    const bool inPlace = InPlace();
    if (reread && inPlace && leftCount == 0 && erase.Started() && erase.status == 0) {
      return Stopped(ShrinkOutcome::kDone);
    }
    std::vector<std::string> details = FirstFew(left, leftCount);
    if (!reread) details.push_back("the erase script can't be read back");
    // What moved away with the tree was not erased, wherever it is now.
    if (!inPlace) details.push_back(kMovedAway);
    if (!erase.Started()) details.push_back("the command interpreter could not be started");
    else if (erase.status != 0) details.push_back("the erase ended with status " + std::to_string(erase.status));
    ShowNotAllErasedMessage(details);
    return Stopped(ShrinkOutcome::kNotAllErased);
  }

  // Calls visit with each name of the erase script that still names
  // something where the erase looked: below the subdirectory held, by its
  // exact name. False when the script can't be read through.
  bool ForEachFileLeft(const std::function<void(const std::string&)>& visit) const {
    host::TreeResolver resolver(subdirectoryFd_.get());
    return erase_format::ForEachEraseName(script_.fd(), [&](const std::string& name) {
      const std::optional<std::string> below = erase_format::PathBelow(name, subdirectory_.dosPath);
      if (!below) return visit(name);
      std::optional<host::TreeResolver::Parent> parent = resolver.OpenParent(*below);
      struct stat status {};
      if (parent && fstatat(parent->directoryFd, parent->name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) visit(name);
    });
  }

  // ---- ways out ----

  ShrinkResult Stopped(ShrinkOutcome outcome) {
    result_.outcome = outcome;
    result_.signal = 0;
    // An interrupt that reached none but a program in its window was typed there.
    if (outcome == ShrinkOutcome::kInterrupted) result_.signal = Interrupted() ? interrupts_.Signal() : SIGINT;
    return result_;
  }

  // Nothing was run: back in the directory above.
  ShrinkResult Refused(ShrinkOutcome outcome = ShrinkOutcome::kRefused) {
    ReturnToParent();
    return Stopped(outcome);
  }

  // Nothing erased: the old archive back, the directory above, the script gone.
  ShrinkResult Undo(ShrinkOutcome outcome) {
    if (kept_ && kept_->Held()) kept_->PutBack();
    ReturnToParent();
    DropScript();
    return Stopped(outcome);
  }

  ShrinkResult NoSpace() {
    ShowNoSpaceMessage();
    return Undo(ShrinkOutcome::kNoSpace);
  }

  ShrinkResult NothingErased(const std::vector<std::string>& reasons) {
    ShowNothingErasedBecause(reasons);
    return Undo(ShrinkOutcome::kNothingErased);
  }

  ShrinkResult ProgramFailed(std::string_view program, const std::vector<std::string>& details) {
    ShowProgramFailedMessage(program, details);
    return Undo(ShrinkOutcome::kNothingErased);
  }

  ShrinkResult CantWrite(std::string_view what, const std::vector<std::string>& details) {
    ShowCantWriteMessage(what, details);
    return Undo(ShrinkOutcome::kCantWrite);
  }

  ShrinkResult OutOfMemory() {
    ShowOutOfMemoryMessage();
    return Undo(ShrinkOutcome::kOutOfMemory);
  }

  ShrinkResult StopForInterrupt() { return Undo(ShrinkOutcome::kInterrupted); }

  bool Interrupted() const { return interrupts_.Interrupted().load(); }

  // True while the subdirectory's DOS path still names the directory entered.
  bool InPlace() const {
    const std::optional<std::string> hostPath = host::ToHostPath(subdirectory_.dosPath);
    struct stat there {}, entered {};
    return hostPath && stat(hostPath->c_str(), &there) == 0 && fstat(subdirectoryFd_.get(), &entered) == 0 &&
           there.st_dev == entered.st_dev && there.st_ino == entered.st_ino;
  }

  std::string ArchiveHostPath() const { return host::ToHostPath(ArchiveFileName(subdirectory_)).value_or(""); }

  // ---- places and the script ----

  void ReturnToParent() {
    if (inParent_) return;
    const int error = parent_.Held() ? parent_.ReturnToParent() : host::ChangeDirectory("..");
    if (error != 0) host::ExitWithRuntimeError(error);
    inParent_ = true;
  }

  // The script dropped unrun; one already gone needs nothing.
  void DropScript() {
    if (int error = script_.Drop(); error != 0 && error != ENOENT) host::ExitWithRuntimeError(error);
  }

  // The process is ending by a signal in the middle of a step (the terminal
  // hung up under a window): what must not outlive it is undone.
  static void EmergencyCleanup(void* context) {
    auto& run = *static_cast<ShrinkRun*>(context);
    if (run.kept_ && run.kept_->Held()) run.kept_->PutBack();
    if (run.parent_.Held()) run.parent_.ReturnToParent();
    run.script_.Drop();
  }

  const Subdirectory& subdirectory_;
  ShrinkFrontEnd& frontEnd_;
  const FileSizeLimitAsError fileSizeLimit_;
  textui::InterruptScope interrupts_;
  ParentDirectory parent_;
  EraseScriptFile script_;
  host::UniqueFd subdirectoryFd_;  // lives as long as kept_, which uses it
  host::UniqueFd proof_;           // what the check proved, for the erase
  std::optional<KeptArchive> kept_;
  bool inParent_ = false;
  ShrinkResult result_;
};

}  // namespace

ShrinkResult ShrinkSubdirectory(const Subdirectory& subdirectory, ShrinkFrontEnd& frontEnd) {
  ShrinkRun run(subdirectory, frontEnd);
  return run.Run();
}

}  // namespace common
