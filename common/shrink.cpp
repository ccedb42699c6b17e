// The one shrink sequence both front ends run, with what keeps it safe under
// faults: the old archive kept until the check passed, interrupts that stop
// it between steps, memory that runs short, and the outcome of the erase
// examined afterwards.
#include "common/shrink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <vector>

#include "common/archive_check.h"
#include "common/commands.h"
#include "common/file_size.h"
#include "common/kept_archive.h"
#include "common/message_windows.h"
#include "common/shrink_steps.h"
#include "erase_format/erase_script_format.h"
#include "host/dos_path.h"
#include "host/dos_search.h"
#include "host/unique_fd.h"
#include "host/name_lookup.h"
#include "host/runtime_error.h"
#include "textui/platform/terminal_signals.h"

namespace common {

namespace {

// Tells the erase to keep files changed at or after this moment: they are
// not the files the check saw.
constexpr const char* kKeepChangedSince = "TROVEX_KEEP_CHANGED_SINCE";
constexpr std::size_t kShownFilesLeft = kShownFailures;
constexpr const char* kMovedAway = "the subdirectory was moved during the run";
// Statuses above this are 128 + the signal that ended a program.
constexpr int kKilledBySignal = 128;

bool IsRegularOrMissing(const std::string& hostPath) {
  struct stat status {};
  return lstat(hostPath.c_str(), &status) != 0 || S_ISREG(status.st_mode);
}

// "<seconds>.<nanoseconds, 9 digits>"
std::string MomentText(const timespec& moment) {
  char text[48];
  std::snprintf(text, sizeof text, "%lld.%09ld", static_cast<long long>(moment.tv_sec), moment.tv_nsec);
  return text;
}

// The first few names of a list of count names, for a window, with a last
// row telling how many more there are.
std::vector<std::string> FirstFew(const std::vector<std::string>& firstNames, std::size_t count) {
  std::vector<std::string> rows = firstNames;
  if (count > rows.size()) rows.push_back("and " + std::to_string(count - rows.size()) + " more");
  return rows;
}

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
    if (!lock_.Acquire()) {
      ShowBusyMessage();
      return Refused();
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
      if (!EnoughSpaceToUpdate(ArchiveFileName(subdirectory_)) || !kept_->Keep()) return NoSpace();
    }
    return PackAndErase();
  }

  // The erase-script step; nullopt when the script was written.
  std::optional<ShrinkResult> WriteScript() {
    const ScriptStart start = WriteEraseScript();
    scriptWritten_ = start != ScriptStart::kInTheWay && start != ScriptStart::kNotAFile;
    switch (start) {
      case ScriptStart::kWritten: return std::nullopt;
      case ScriptStart::kNotWritten: return Interrupted() ? StopForInterrupt() : NoSpace();
      case ScriptStart::kOutOfMemory: return OutOfMemory();
      case ScriptStart::kNoInterpreter:
        ShowNoInterpreterMessage();
        return Undo(ShrinkOutcome::kNoInterpreter);
      case ScriptStart::kInTheWay: ShowScriptInTheWayMessage(); return Refused();
      case ScriptStart::kNotAFile: ShowScriptNotAFileMessage(); return Refused();
    }
    return Refused();
  }

  ShrinkResult PackAndErase() {
    if (!frontEnd_.BeforeArchiver(result_.newArchive)) return Undo(ShrinkOutcome::kAbandoned);
    const textui::CommandRun archiver = frontEnd_.RunArchiver(result_.newArchive
                                                                 ? NewArchiveCommand(subdirectory_)
                                                                 : UpdateArchiveCommand(subdirectory_));
    if (Interrupted()) return StopForInterrupt();
    if (!archiver.Started()) {
      if (archiver.startError == ENOMEM || archiver.startError == EAGAIN) return OutOfMemory();
      ShowNoInterpreterMessage();
      return Undo(ShrinkOutcome::kNoInterpreter);
    }
    if (archiver.status == kArchiverOutOfMemory) return OutOfMemory();
    const std::vector<std::string> archiverFailed = {
        archiver.status == kArchiverNamesClash
            ? "names clash: the update would lose an entry"
            : "the archiver ended with status " + std::to_string(archiver.status)};
    // An archiver that died by a signal (a thread it could not start, a
    // crash) says nothing about the disk.
    if (archiver.status > kKilledBySignal) return NothingErased(archiverFailed);
    if (result_.newArchive && !host::FileExists(ArchiveFileName(subdirectory_))) return NoSpace();
    if (archiver.status != 0 && archiver.status != kArchiverLeftSomeOut) return NothingErased(archiverFailed);
    return CheckAndErase();
  }

  ShrinkResult CheckAndErase() {
    // Moved away, the tree no longer lies under the names the script and the
    // check go by, and "../SUBDEL.BAT" is another directory's file.
    if (!InPlace()) return NothingErased({kMovedAway});
    const std::string script = EraseScriptFromSubdirectory();
    const ArchiveCheck check = CheckArchive({script, ArchiveHostPath(), kept_->Held() ? kept_->HostPath() : std::string(),
                                             subdirectory_.dosPath, &interrupts_.Interrupted()});
    if (Interrupted()) return StopForInterrupt();
    std::vector<std::string> reasons;
    for (const CheckFailure& failure : check.failures) {
      if (failure.problem == CheckProblem::kOutOfMemory) return OutOfMemory();
      if (failure.problem == CheckProblem::kInterrupted) return StopForInterrupt();
      reasons.push_back(failure.name + ": " + std::string(ProblemText(failure.problem)));
    }
    if (!check.passed) return NothingErased(reasons);
    // The names the erase will work on are read again once it ran; the
    // script must read through before it runs.
    if (!erase_format::ForEachEraseName(script, [](const std::string&) {})) {
      return NothingErased({"the erase script can't be read back"});
    }
    // From here on the new archive is the only one: the old one must never
    // come back over it once a file was erased.
    if (!kept_->Drop()) return NothingErased({"the old archive's kept copy could not be removed"});
    ReturnToParent();
    if (Interrupted()) return StopForInterrupt();
    if (!InPlace()) return NothingErased({kMovedAway});
    return RunEraseScript(check.started);
  }

  ShrinkResult RunEraseScript(const timespec& checkStarted) {
    setenv(kKeepChangedSince, MomentText(checkStarted).c_str(), 1);
    const textui::CommandRun erase = textui::RunCommandChecked(RunEraseScriptCommand());
    unsetenv(kKeepChangedSince);
    // The files the erase left, the first few by name; back in the parent,
    // the script is the one of this directory.
    std::vector<std::string> left;
    std::size_t leftCount = 0;
    const std::string script = host::ToHostPath(std::string(kEraseScriptFile)).value_or("");
    host::EntryProbe probe;
    const bool reread = erase_format::ForEachEraseName(script, [&](const std::string& name) {
      if (!probe.Exists(name)) return;
      if (left.size() < kShownFilesLeft) left.push_back(name);
      ++leftCount;
    });
    // The script ran: erasing it now is fatal on failure, whether or not it is still there.
    scriptWritten_ = false;
    if (int error = host::EraseFile(kEraseScriptFile); error != 0) host::ExitWithRuntimeError(error);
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

  // ---- ways out ----

  ShrinkResult Stopped(ShrinkOutcome outcome) {
    result_.outcome = outcome;
    result_.signal = outcome == ShrinkOutcome::kInterrupted ? interrupts_.Signal() : 0;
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
    const int error = lock_.Held() ? lock_.ReturnToParent() : host::ChangeDirectory("..");
    if (error != 0) host::ExitWithRuntimeError(error);
    inParent_ = true;
  }

  void DropScript() {
    if (!scriptWritten_) return;
    DropEraseScript();
    scriptWritten_ = false;
  }

  // The process is ending by a signal in the middle of a step (the terminal
  // hung up under a window): what must not outlive it is undone.
  static void EmergencyCleanup(void* context) {
    auto& run = *static_cast<ShrinkRun*>(context);
    if (run.kept_ && run.kept_->Held()) run.kept_->PutBack();
    if (run.lock_.Held() && run.lock_.ReturnToParent() == 0 && run.scriptWritten_) {
      host::EraseFile(kEraseScriptFile);
    }
  }

  const Subdirectory& subdirectory_;
  ShrinkFrontEnd& frontEnd_;
  textui::InterruptScope interrupts_;
  ParentLock lock_;
  host::UniqueFd subdirectoryFd_;  // lives as long as kept_, which uses it
  std::optional<KeptArchive> kept_;
  bool scriptWritten_ = false;
  bool inParent_ = false;
  ShrinkResult result_;
};

}  // namespace

ShrinkResult ShrinkSubdirectory(const Subdirectory& subdirectory, ShrinkFrontEnd& frontEnd) {
  ShrinkRun run(subdirectory, frontEnd);
  return run.Run();
}

}  // namespace common
