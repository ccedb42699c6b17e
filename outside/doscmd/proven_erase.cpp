// The proven erase. For each erase line the file is looked at where the
// check saw it, from the subdirectory's descriptor, by exact names, through
// directories whose identities must be the ones the check recorded; it is
// erased only when it is still the file the check proved: the same device
// and inode, kind, permission bits, size, modification and change times, a
// change time the file system's clock puts before the check began, and no
// one holding it open for writing (a read lease can't be had then: a shared
// writable mapping changes a file without a new change time). Where no
// lease can be taken (a file of another user's without the right to lease
// it, a file system without leases) the times decide alone.
//
// What remains between the last look and the unlink is a window in which
// only someone who may write the directory, and so may erase its files
// anyway, can put another file under the name.
#include "outside/doscmd/proven_erase.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <tuple>

#include "erase_format/erase_script_format.h"
#include "host/change_time.h"
#include "host/content_crc.h"
#include "host/dos_path.h"
#include "host/environment.h"
#include "host/name_lookup.h"
#include "host/tree_path.h"
#include "host/unique_fd.h"
#include "outside/doscmd/console.h"
#include "outside/doscmd/dos_names.h"
#include "outside/doscmd/parallel_work.h"

namespace doscmd {

namespace {

using erase_format::ProvenFile;
using erase_format::ProvenKind;

// Lines of one directory handed to one thread at a time, at most.
constexpr std::size_t kMaxStretch = 128;

enum class Verdict {
  kErased,          // erased, or already gone
  kReadOnly,        // kept, as DOS keeps a read-only file
  kNotChecked,      // kept: another file, or reached through another directory than the check's
  kChanged,         // kept: changed after the check, or may have
  kOpenForWriting,  // kept: someone holds it open for writing
  kFailed,          // the unlink failed: error tells why
};

}  // namespace

struct Outcome {
  Verdict verdict = Verdict::kErased;
  int error = 0;
};

namespace {

std::string Report(const Outcome& outcome, const std::string& name) {
  switch (outcome.verdict) {
    case Verdict::kErased: return "";
    case Verdict::kReadOnly: return DescribeFileError(EACCES, name);
    case Verdict::kNotChecked: return "Kept, not the file checked: " + name;
    case Verdict::kChanged: return "Kept, changed after the check: " + name;
    case Verdict::kOpenForWriting: return "Kept, open for writing: " + name;
    case Verdict::kFailed: return DescribeFileError(outcome.error, name);
  }
  return "";
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

ProvenKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return ProvenKind::kFile;
  if (S_ISLNK(mode)) return ProvenKind::kLink;
  return ProvenKind::kAbsent;
}

// The directory part of a relative path ("" for the subdirectory itself).
std::string_view DirectoryOf(std::string_view relative) {
  const std::size_t slash = relative.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : relative.substr(0, slash);
}

// What every look at a file compares with its record.
class Gate {
 public:
  explicit Gate(const erase_format::ProofHeader& header) : moment_(header.moment), clockStep_(host::FileClockStep()) {}

  // kErased when the file as it is now is the file proved.
  Verdict Judge(const struct stat& now, const ProvenFile& file) const {
    if (host::IdentityOf(now) != file.identity || KindOf(now.st_mode) != file.kind) return Verdict::kNotChecked;
    if (now.st_mode != file.mode || static_cast<std::uint64_t>(now.st_size) != file.size ||
        !SameTime(now.st_mtim, file.modified) || !SameTime(now.st_ctim, file.changed) ||
        host::MayHaveChangedSince(now.st_ctim, moment_, clockStep_)) {
      return Verdict::kChanged;
    }
    if (file.kind == ProvenKind::kFile && (now.st_mode & S_IWUSR) == 0) return Verdict::kReadOnly;
    return Verdict::kErased;
  }

 private:
  timespec moment_;
  long long clockStep_;
};

// A file held open with a read lease while its names are erased: while
// the lease holds, no one has it open for writing.
class LeasedFile {
 public:
  LeasedFile(int directoryFd, const std::string& name)
      : fd_(openat(directoryFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)) {
    if (!fd_.valid()) return;
    if (fcntl(fd_.get(), F_SETLEASE, F_RDLCK) == 0) {
      leased_ = true;
    } else {
      openForWriting_ = errno == EAGAIN;
    }
  }
  ~LeasedFile() {
    if (leased_) fcntl(fd_.get(), F_SETLEASE, F_UNLCK);
  }
  LeasedFile(const LeasedFile&) = delete;
  LeasedFile& operator=(const LeasedFile&) = delete;

  int fd() const { return fd_.get(); }
  bool opened() const { return fd_.valid(); }
  // True when someone holds it open for writing, or came to while it was leased.
  bool WantedForWriting() const { return openForWriting_ || (leased_ && fcntl(fd_.get(), F_GETLEASE) != F_RDLCK); }

 private:
  host::UniqueFd fd_;
  bool leased_ = false;
  bool openForWriting_ = false;
};

// Under the lease no write can go unseen, so the bytes read once more show
// a write that left the times alone (through a mapping of a page already
// written before the check).
bool HoldsProvenBytes(const LeasedFile& held, const ProvenFile& file) {
  thread_local std::vector<std::uint8_t> buffer(256 << 10);
  const std::optional<std::uint32_t> crc = host::ContentCrc(held.fd(), buffer);
  return crc && *crc == file.crc;
}

Outcome Unlink(int directoryFd, const std::string& name) {
  if (unlinkat(directoryFd, name.c_str(), 0) == 0 || errno == ENOENT) return {};
  return {Verdict::kFailed, errno};
}

// One look at the name where the check saw it: its parent directory and the
// file's status now; nullopt with the outcome set when there is nothing
// more to do.
struct Found {
  host::TreeResolver::Parent parent;
  struct stat status;
};

std::optional<Found> Look(host::TreeResolver& resolver, const std::string& relative, Outcome& outcome) {
  std::optional<host::TreeResolver::Parent> parent = resolver.OpenParent(relative);
  if (!parent) {
    // A directory gone took its files along: there is nothing here to erase.
    outcome = {errno == ENOENT ? Verdict::kErased : Verdict::kNotChecked, 0};
    return std::nullopt;
  }
  struct stat status {};
  if (fstatat(parent->directoryFd, parent->name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    outcome = errno == ENOENT ? Outcome{} : Outcome{Verdict::kFailed, errno};
    return std::nullopt;
  }
  return Found{std::move(*parent), status};
}

// Erases one file that has a single name (or a link).
Outcome EraseOne(host::TreeResolver& resolver, const std::string& relative, const ProvenFile& file, const Gate& gate) {
  Outcome outcome;
  std::optional<Found> found = Look(resolver, relative, outcome);
  if (!found) return outcome;
  if (Verdict verdict = gate.Judge(found->status, file); verdict != Verdict::kErased) return {verdict, 0};
  const int directoryFd = found->parent.directoryFd;
  const std::string& name = found->parent.name;
  if (file.kind == ProvenKind::kLink) return Unlink(directoryFd, name);
  const LeasedFile held(directoryFd, name);
  if (!held.opened()) return {Verdict::kFailed, errno};
  struct stat opened {};
  if (fstat(held.fd(), &opened) != 0) return {Verdict::kFailed, errno};
  // Looked at again once held: a write between the first look and the lease shows now.
  if (Verdict verdict = gate.Judge(opened, file); verdict != Verdict::kErased) return {verdict, 0};
  if (!held.WantedForWriting() && !HoldsProvenBytes(held, file)) return {Verdict::kChanged, 0};
  if (held.WantedForWriting()) return {Verdict::kOpenForWriting, 0};
  return Unlink(directoryFd, name);
}

// The lines [begin, end) of a window handed to one thread.
struct Stretch {
  std::size_t begin;
  std::size_t end;
};

std::vector<Stretch> StretchesByDirectory(const std::vector<std::string>& relatives, const std::vector<bool>& now) {
  std::vector<Stretch> stretches;
  std::string_view directory;
  for (std::size_t i = 0; i < relatives.size(); ++i) {
    if (!now[i]) continue;
    const std::string_view here = DirectoryOf(relatives[i]);
    if (stretches.empty() || here != directory || i - stretches.back().begin >= kMaxStretch) {
      stretches.push_back({i, i});
    }
    directory = here;
    stretches.back().end = i + 1;
  }
  return stretches;
}

// Reports the outcomes in line order, as the lines run one by one would.
EraseLinesResult ReportInOrder(const std::vector<Outcome>& outcomes, const std::vector<std::string>& names) {
  EraseLinesResult result;
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    const bool kept = outcomes[i].verdict != Verdict::kErased;
    if (kept) {
      ReportError(Report(outcomes[i], names[i]));
      result.allErased = false;
    }
    result.lastStatus = FinishBuiltinOutput(kept ? 1 : 0);
  }
  return result;
}

std::optional<int> DescriptorNumber(std::string_view text) {
  int number = -1;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || number < 0) return std::nullopt;
  return fcntl(number, F_GETFD) == -1 ? std::nullopt : std::optional<int>(number);
}

std::optional<HandedErase> ReadHandedErase() {
  const std::optional<std::string> value = host::GetEnvironment(erase_format::kHandedEraseVariable);
  if (!value) return std::nullopt;
  std::string_view rest = *value;
  std::vector<int> numbers;
  while (numbers.size() < 3) {
    const std::size_t colon = rest.find(':');
    std::optional<int> number = DescriptorNumber(rest.substr(0, colon));
    if (!number) return std::nullopt;
    numbers.push_back(*number);
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  if (numbers.size() != 3 || rest.find(':') != std::string_view::npos) return std::nullopt;
  return HandedErase{numbers[0], numbers[1], numbers[2]};
}

// True when the DOS path still leads to the directory.
bool StillAt(const std::string& dosPath, const struct stat& directory) {
  const std::optional<std::string> hostPath = host::ToHostPath(dosPath);
  struct stat there {};
  return hostPath && stat(hostPath->c_str(), &there) == 0 && host::IdentityOf(there) == host::IdentityOf(directory);
}

}  // namespace

std::optional<HandedErase> HandedEraseScript() {
  static const std::optional<HandedErase> handed = ReadHandedErase();
  return handed;
}

bool NamesHandedEraseScript(std::string_view word) {
  return HandedEraseScript() && (host::EqualIgnoringCase(word, erase_format::kEraseScriptCommand) ||
                                 host::EqualIgnoringCase(word, erase_format::kEraseScriptFile));
}

std::optional<std::string> CheckedScriptText(const HandedErase& handed, const erase_format::ProofReader& proof) {
  std::optional<erase_format::ScriptSeen> seen = erase_format::ScriptStatus(handed.scriptFd);
  if (!seen) return std::nullopt;
  std::string text(seen->size, '\0');
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t got = pread(handed.scriptFd, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;
    done += static_cast<std::size_t>(got);
  }
  const std::optional<erase_format::EraseScriptLines> lines = erase_format::ParseEraseScript(text);
  if (!lines || !lines->hasHeader) return std::nullopt;
  seen->crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
  seen->lines = lines->fileDosPaths.size();
  if (!erase_format::SameScript(*seen, proof.header().script)) return std::nullopt;
  return text;
}

std::unique_ptr<ProvenEraser> ProvenEraser::Open(const HandedErase& handed, std::string& error) {
  std::unique_ptr<ProvenEraser> eraser(new ProvenEraser(handed.subdirectoryFd));
  struct stat subdirectory {};
  if (!eraser->proof_.Open(handed.proofFd)) {
    error = "The erase script's proof can't be read";
  } else if (fstat(handed.subdirectoryFd, &subdirectory) != 0 ||
             host::IdentityOf(subdirectory) != eraser->proof_.header().subdirectory) {
    error = "The subdirectory is not the one checked";
  } else if (!StillAt(eraser->proof_.header().subdirectoryDosPath, subdirectory)) {
    // Moved elsewhere, the tree is no longer what the user asked to shrink.
    error = "The subdirectory was moved";
  } else {
    // A lease is broken by a signal to its holder, SIGIO unless told
    // otherwise, which would end this process; the break is seen by asking.
    signal(SIGIO, SIG_IGN);
    return eraser;
  }
  return nullptr;
}

host::TreeResolver::DirectorySeen ProvenEraser::CheckedDirectories() const {
  return [this](const host::FileIdentity& parent, std::string_view name, const struct stat& status) {
    return proof_.IsDirectoryChecked(parent, name, host::IdentityOf(status));
  };
}

EraseLinesResult ProvenEraser::Erase(const std::vector<std::string>& names, std::uint64_t first) {
  const erase_format::ProofHeader& header = proof_.header();
  const std::size_t setAsideBefore = setAside_.size();
  StartProgress();
  std::vector<std::string> relatives(names.size());
  std::vector<ProvenFile> files(names.size());
  std::vector<Outcome> outcomes(names.size());
  std::vector<bool> now(names.size(), false);
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::optional<ProvenFile> file = proof_.File(first + i);
    std::optional<std::string> relative = erase_format::PathBelow(names[i], header.subdirectoryDosPath);
    if (!file || !relative) {
      outcomes[i] = {Verdict::kNotChecked, 0};
      continue;
    }
    if (file->kind == ProvenKind::kAbsent) continue;  // nothing was there to prove
    if (file->kind == ProvenKind::kFile && file->links > 1) {
      setAside_.push_back({first + i, names[i], *file});
      continue;
    }
    relatives[i] = std::move(*relative);
    files[i] = *file;
    now[i] = true;
  }
  // The lines decided without an erase count at once; those set aside, as
  // Finish erases them.
  const auto toErase = static_cast<std::size_t>(std::count(now.begin(), now.end(), true));
  progress_->Done(names.size() - toErase - (setAside_.size() - setAsideBefore));
  const Gate gate(header);
  const std::vector<Stretch> stretches = StretchesByDirectory(relatives, now);
  ForEachInParallel(stretches.size(), [&](std::size_t s) {
    host::TreeResolver resolver(subdirectoryFd_, CheckedDirectories());
    std::uint64_t erased = 0;
    for (std::size_t i = stretches[s].begin; i < stretches[s].end; ++i) {
      if (!now[i]) continue;
      outcomes[i] = EraseOne(resolver, relatives[i], files[i], gate);
      ++erased;
    }
    progress_->Done(erased);
  });
  return ReportOutcomes(outcomes, names);
}

EraseLinesResult ProvenEraser::ReportOutcomes(const std::vector<Outcome>& outcomes, const std::vector<std::string>& names) {
  const bool anyKept = std::any_of(outcomes.begin(), outcomes.end(),
                                   [](const Outcome& outcome) { return outcome.verdict != Verdict::kErased; });
  if (anyKept) progress_->Clear();
  return ReportInOrder(outcomes, names);
}

// Every name is looked at before any is erased: each unlink gives the file
// a new change time, which would hide a change of someone else's from the
// looks after it. The file is then held under a lease while its names go.
void ProvenEraser::EraseNamesOfOneFile(std::size_t begin, std::size_t end, std::vector<Outcome>& outcomes) {
  const Gate gate(proof_.header());
  host::TreeResolver resolver(subdirectoryFd_, CheckedDirectories());
  std::vector<std::string> relatives(end - begin);
  std::vector<bool> proven(end - begin, false);
  std::unique_ptr<LeasedFile> held;
  for (std::size_t i = begin; i < end; ++i) {
    const ProvenFile& file = setAside_[i].file;
    std::optional<std::string> relative = erase_format::PathBelow(setAside_[i].name, proof_.header().subdirectoryDosPath);
    if (!relative) {
      outcomes[i] = {Verdict::kNotChecked, 0};
      continue;
    }
    std::optional<Found> found = Look(resolver, *relative, outcomes[i]);
    if (!found) continue;
    outcomes[i] = {gate.Judge(found->status, file), 0};
    if (outcomes[i].verdict != Verdict::kErased) continue;
    if (!held) {
      held = std::make_unique<LeasedFile>(found->parent.directoryFd, found->parent.name);
      struct stat opened {};
      if (!held->opened() || fstat(held->fd(), &opened) != 0 || gate.Judge(opened, file) != Verdict::kErased ||
          (!held->WantedForWriting() && !HoldsProvenBytes(*held, file))) {
        outcomes[i] = {Verdict::kChanged, 0};
        held.reset();
        continue;
      }
    }
    relatives[i - begin] = std::move(*relative);
    proven[i - begin] = true;
  }
  for (std::size_t i = begin; i < end; ++i) {
    if (!proven[i - begin]) continue;
    if (held->WantedForWriting()) {
      outcomes[i] = {Verdict::kOpenForWriting, 0};
      continue;
    }
    std::optional<Found> found = Look(resolver, relatives[i - begin], outcomes[i]);
    if (!found) continue;
    // The change time is ours now; the identity must still be the file's.
    if (host::IdentityOf(found->status) != setAside_[i].file.identity) {
      outcomes[i] = {Verdict::kNotChecked, 0};
      continue;
    }
    outcomes[i] = Unlink(found->parent.directoryFd, found->parent.name);
  }
}

// The progress line starts with the first erase lines, below what the
// script's header shows.
void ProvenEraser::StartProgress() {
  if (!progress_) progress_.emplace(proof_.header().script.lines);
}

EraseLinesResult ProvenEraser::Finish() {
  StartProgress();
  // The names of one file next to each other, in line order within it.
  std::sort(setAside_.begin(), setAside_.end(), [](const SetAside& a, const SetAside& b) {
    return std::tie(a.file.identity.device, a.file.identity.inode, a.line) <
           std::tie(b.file.identity.device, b.file.identity.inode, b.line);
  });
  std::vector<Outcome> outcomes(setAside_.size());
  for (std::size_t begin = 0; begin < setAside_.size();) {
    std::size_t end = begin + 1;
    while (end < setAside_.size() && setAside_[end].file.identity == setAside_[begin].file.identity) ++end;
    EraseNamesOfOneFile(begin, end, outcomes);
    progress_->Done(end - begin);
    begin = end;
  }
  // Reported in line order.
  std::vector<std::size_t> order(setAside_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return setAside_[a].line < setAside_[b].line; });
  std::vector<Outcome> ordered;
  std::vector<std::string> names;
  for (std::size_t i : order) {
    ordered.push_back(outcomes[i]);
    names.push_back(setAside_[i].name);
  }
  setAside_.clear();
  const EraseLinesResult result = ReportOutcomes(ordered, names);
  progress_->Finish();
  return result;
}

}  // namespace doscmd
