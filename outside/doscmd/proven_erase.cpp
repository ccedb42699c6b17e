// The proven erase. For each erase line the file is looked at where the
// check saw it, from the subdirectory's descriptor, by exact names, through
// directories whose identities must be the ones the check recorded; it is
// erased only when it is still the file the check proved: the same identity
// (device and inode, or volume serial and file index), kind, permission
// bits or DOS attributes, size, modification and change times, a change
// time the file system's clock puts before the check began, held so that
// no one writes it (host::HeldFile: a read lease, which can't be had while
// someone has it open for writing, since a shared writable mapping changes
// a file without a new change time; on Windows a share mode that lets no
// writer or deleter in), and its bytes, read again while held, those the
// check proved. Where no lease can be taken (a file of another user's
// without the right to lease it, a file system without leases) the times
// decide alone.
//
// On POSIX what remains between the last look and the unlink is a window in
// which only someone who may write the directory, and so may erase its files
// anyway, can put another file under the name; on Windows the name is
// erased through the handle held, so there is none.
#include "outside/doscmd/proven_erase.h"

#include <algorithm>
#include <cerrno>
#include <tuple>

#include "erase_format/erase_script_format.h"
#include "host/change_time.h"
#include "host/content_crc.h"
#include "host/crc32.h"
#include "host/dos_path.h"
#include "host/entry_at.h"
#include "host/environment.h"
#include "host/fd_io.h"
#include "host/handed_descriptors.h"
#include "host/held_file.h"
#include "host/name_lookup.h"
#include "host/tree_path.h"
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

ProvenKind KindOf(host::FileKind kind) {
  if (kind == host::FileKind::kRegular) return ProvenKind::kFile;
  if (kind == host::FileKind::kLink) return ProvenKind::kLink;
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
  // A read-only file is kept, as DOS's ERASE keeps it; its mode or
  // attributes are the record's, so the record decides.
  Verdict Judge(const host::FileStatus& now, const ProvenFile& file) const {
    if (now.identity != file.identity || KindOf(now.kind) != file.kind) return Verdict::kNotChecked;
    if (now.mode != file.mode || now.size != file.size || !SameTime(now.modified, file.modified) ||
        !SameTime(now.changed, file.changed) || host::MayHaveChangedSince(now.changed, moment_, clockStep_)) {
      return Verdict::kChanged;
    }
    if (file.kind == ProvenKind::kFile && now.readOnly) return Verdict::kReadOnly;
    return Verdict::kErased;
  }

 private:
  timespec moment_;
  long long clockStep_;
};

// While held no write can go unseen, so the bytes read once more show a
// write that left the times alone (through a mapping of a page already
// written before the check).
bool HoldsProvenBytes(const host::HeldFile& held, const ProvenFile& file) {
  thread_local std::vector<std::uint8_t> buffer(256 << 10);
  const std::optional<std::uint32_t> crc = host::ContentCrc(held.fd(), buffer);
  return crc && *crc == file.crc;
}

Outcome Erased(int error) {
  if (error == 0 || error == ENOENT) return {};
  if (error == ESTALE) return {Verdict::kNotChecked, 0};
  return {Verdict::kFailed, error};
}

// One look at the name where the check saw it: its parent directory and the
// file's status now; nullopt with the outcome set when there is nothing
// more to do.
struct Found {
  host::TreeResolver::Parent parent;
  host::FileStatus status;
};

std::optional<Found> Look(host::TreeResolver& resolver, const std::string& relative, Outcome& outcome) {
  std::optional<host::TreeResolver::Parent> parent = resolver.OpenParent(relative);
  if (!parent) {
    // A directory gone took its files along: there is nothing here to erase.
    outcome = {errno == ENOENT ? Verdict::kErased : Verdict::kNotChecked, 0};
    return std::nullopt;
  }
  const std::optional<host::FileStatus> status = host::StatusAt(parent->directoryFd, parent->name);
  if (!status) {
    outcome = errno == ENOENT ? Outcome{} : Outcome{Verdict::kFailed, errno};
    return std::nullopt;
  }
  return Found{std::move(*parent), *status};
}

// Erases one file that has a single name (or a link).
Outcome EraseOne(host::TreeResolver& resolver, const std::string& relative, const ProvenFile& file, const Gate& gate) {
  Outcome outcome;
  std::optional<Found> found = Look(resolver, relative, outcome);
  if (!found) return outcome;
  if (Verdict verdict = gate.Judge(found->status, file); verdict != Verdict::kErased) return {verdict, 0};
  const int directoryFd = found->parent.directoryFd;
  const std::string& name = found->parent.name;
  if (file.kind == ProvenKind::kLink) return Erased(host::EraseNameAt(directoryFd, name, file.identity));
  host::HeldFile held(directoryFd, name);
  if (!held.opened()) return {held.WantedForWriting() ? Verdict::kOpenForWriting : Verdict::kFailed, held.error()};
  const std::optional<host::FileStatus> opened = held.Status();
  if (!opened) return {Verdict::kFailed, errno};
  // Looked at again once held: a write between the first look and the hold shows now.
  if (Verdict verdict = gate.Judge(*opened, file); verdict != Verdict::kErased) return {verdict, 0};
  if (!held.WantedForWriting() && !HoldsProvenBytes(held, file)) return {Verdict::kChanged, 0};
  if (held.WantedForWriting()) return {Verdict::kOpenForWriting, 0};
  return Erased(held.Erase());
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

std::optional<HandedErase> ReadHandedErase() {
  const std::optional<std::string> value = host::GetEnvironment(erase_format::kHandedEraseVariable);
  if (!value) return std::nullopt;
  std::string_view rest = *value;
  std::vector<int> numbers;
  while (numbers.size() < 3) {
    const std::size_t colon = rest.find(':');
    std::optional<int> number = host::TakeHandedDescriptor(rest.substr(0, colon));
    if (!number) return std::nullopt;
    numbers.push_back(*number);
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  if (numbers.size() != 3 || rest.find(':') != std::string_view::npos) return std::nullopt;
  return HandedErase{numbers[0], numbers[1], numbers[2]};
}

// True when the DOS path still leads to the directory.
bool StillAt(const std::string& dosPath, const host::FileIdentity& directory) {
  const std::optional<std::string> hostPath = host::ToHostPath(dosPath);
  if (!hostPath) return false;
  const std::optional<host::FileStatus> there = host::StatusOfPath(*hostPath);
  return there && there->identity == directory;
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
    const std::ptrdiff_t got = host::ReadAt(handed.scriptFd, text.data() + done, text.size() - done, done);
    if (got <= 0) return std::nullopt;
    done += static_cast<std::size_t>(got);
  }
  const std::optional<erase_format::EraseScriptLines> lines = erase_format::ParseEraseScript(text);
  if (!lines || !lines->hasHeader) return std::nullopt;
  seen->crc = host::Crc32(0, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  seen->lines = lines->fileDosPaths.size();
  if (!erase_format::SameScript(*seen, proof.header().script)) return std::nullopt;
  return text;
}

std::unique_ptr<ProvenEraser> ProvenEraser::Open(const HandedErase& handed, std::string& error) {
  std::unique_ptr<ProvenEraser> eraser(new ProvenEraser(handed.subdirectoryFd));
  const erase_format::ProofHeader& header = eraser->proof_.header();
  std::optional<host::FileStatus> subdirectory;
  if (!eraser->proof_.Open(handed.proofFd)) {
    error = "The erase script's proof can't be read";
  } else if (subdirectory = host::StatusOf(handed.subdirectoryFd);
             !subdirectory || subdirectory->identity != header.subdirectory) {
    error = "The subdirectory is not the one checked";
  } else if (!StillAt(header.subdirectoryDosPath, subdirectory->identity)) {
    // Moved elsewhere, the tree is no longer what the user asked to shrink.
    error = "The subdirectory was moved";
  } else {
    return eraser;
  }
  return nullptr;
}

host::TreeResolver::DirectorySeen ProvenEraser::CheckedDirectories() const {
  return [this](const host::FileIdentity& parent, std::string_view name, const host::FileIdentity& identity) {
    return proof_.IsDirectoryChecked(parent, name, identity);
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
// looks after it. The file is then held while its names go.
void ProvenEraser::EraseNamesOfOneFile(std::size_t begin, std::size_t end, std::vector<Outcome>& outcomes) {
  const Gate gate(proof_.header());
  host::TreeResolver resolver(subdirectoryFd_, CheckedDirectories());
  std::vector<std::string> relatives(end - begin);
  std::vector<bool> proven(end - begin, false);
  std::unique_ptr<host::HeldFile> held;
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
      held = std::make_unique<host::HeldFile>(found->parent.directoryFd, found->parent.name,
                                              host::HeldFile::OtherNames::kErasedToo);
      const std::optional<host::FileStatus> opened = held->opened() ? held->Status() : std::nullopt;
      if (!opened || gate.Judge(*opened, file) != Verdict::kErased ||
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
    if (found->status.identity != setAside_[i].file.identity) {
      outcomes[i] = {Verdict::kNotChecked, 0};
      continue;
    }
    outcomes[i] = Erased(host::EraseNameAt(found->parent.directoryFd, found->parent.name, setAside_[i].file.identity));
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
