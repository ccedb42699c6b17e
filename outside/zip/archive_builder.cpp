// Archive building: plan (which entries come from disk, which are copied
// from the old archive), then write them in order while workers compress
// ahead within a memory budget.
#include "outside/zip/archive_builder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "host/crc32.h"
#include "host/fd_io.h"
#include "host/name_lookup.h"
#include "host/restored_metadata.h"
#include "host/shown_name.h"
#include "host/thousands.h"
#include "host/thread_room.h"
#include "host/unique_fd.h"
#include "outside/zip/archive_mode.h"
#include "outside/zip/archive_writer.h"
#include "outside/zip/compress_task.h"
#include "outside/zip/console_progress.h"
#include "outside/zip/exit_status.h"
#include "outside/zip/memory_short.h"
#include "outside/zip/name_clashes.h"
#include "outside/zip/old_archive.h"
#include "outside/zip/source_open.h"
#include "host/unkept_metadata.h"
#include "outside/zip/worker_pool.h"
#include "zipread/archive_reader.h"
#include "zipread/entry_attributes.h"
#include "zipread/entry_decoder.h"
#include "zipread/entry_ranges.h"
#include "zipread/extra_fields.h"

namespace zipio {

namespace {

// Raw bytes that may be read ahead of the writer at any time.
constexpr std::uint64_t kReadAheadBudget = 48u << 20;
constexpr std::size_t kMaxTasksAhead = 1024;

// One entry of the new archive: a file from disk or an entry kept from the
// old archive.
struct PlanItem {
  const SourceFile* file = nullptr;
  const zipread::ArchiveEntry* kept = nullptr;
  const SourceFile* keptInTree = nullptr;  // kept: the walked file of its name, when there is one
  // A file in place of an old entry whose name it matched in another case:
  // the name as the archive spells it (restored, without a directory's '/').
  const std::string* spelling = nullptr;
};

// The name a plan item's file is stored under.
std::string ArchiveName(const PlanItem& item) {
  if (item.spelling == nullptr) return item.file->name;
  return *item.spelling + (item.file->kind == SourceKind::kDirectory ? "/" : "");
}

std::uint64_t TaskCount(const PlanItem& item) {
  if (item.file == nullptr || item.file->kind != SourceKind::kFile) return 0;
  if (item.file->size <= kWholeFileLimit) return 1;
  return (item.file->size + kChunkSize - 1) / kChunkSize;
}

// Submits compression tasks in plan order, ahead of the writer, and hands
// their results back in the same order.
class Dispatcher {
 public:
  Dispatcher(const std::vector<PlanItem>& plan, int level, int threads)
      : plan_(plan), level_(level), pool_(threads), budget_(host::WithinMemoryLimit(kReadAheadBudget, 4)) {}

  CompressedPiece Next() {
    Fill();
    Pending front = std::move(pending_.front());
    pending_.pop_front();
    ahead_ -= front.bytes;
    CompressedPiece piece = front.result.get();
    Fill();
    return piece;
  }

 private:
  struct Pending {
    std::future<CompressedPiece> result;
    std::uint64_t bytes;
  };

  void Fill() {
    while (item_ < plan_.size() && pending_.size() < kMaxTasksAhead &&
           (pending_.empty() || ahead_ < budget_)) {
      std::uint64_t count = TaskCount(plan_[item_]);
      if (chunk_ >= count) {
        ++item_;
        chunk_ = 0;
        continue;
      }
      const SourceFile* file = plan_[item_].file;
      int level = level_;
      std::uint64_t bytes;
      std::function<CompressedPiece()> job;
      if (count == 1 && file->size <= kWholeFileLimit) {
        bytes = file->size;
        job = [file, level] { return CompressWholeFile(*file, level); };
      } else {
        std::uint64_t offset = chunk_ * kChunkSize;
        bytes = std::min(kChunkSize, file->size - offset);
        bool last = chunk_ + 1 == count;
        job = [file, offset, bytes, last, level] { return CompressChunk(*file, offset, bytes, last, level); };
      }
      pending_.push_back({pool_.Submit(std::move(job)), bytes});
      ahead_ += bytes;
      ++chunk_;
    }
  }

  const std::vector<PlanItem>& plan_;
  int level_;
  WorkerPool pool_;
  const std::uint64_t budget_;  // the read-ahead budget, within a quarter of a memory limit
  std::deque<Pending> pending_;
  std::uint64_t ahead_ = 0;
  std::size_t item_ = 0;
  std::uint64_t chunk_ = 0;
};

// -1, 0 or 1 as the file's time is before, the same as or after its copy's,
// at the precision the copy's time has: 100 ns steps when it has a part of a
// second, whole seconds when it is exact, else (a DOS time, 2-second steps,
// rounded down) later by more than a step.
int CompareWithCopyTime(const SourceFile& file, const zipread::ArchiveEntry& copy) {
  const std::int64_t later = file.mtime - copy.mtime;
  if (!copy.exactTime) return later > 2 ? 1 : (later < 0 ? -1 : 0);
  if (later != 0 || copy.mtimeNanos == 0) return (later > 0) - (later < 0);
  const std::uint32_t fileTicks = static_cast<std::uint32_t>(file.mtimeNanos) / zipread::kNanosPerNtfsTick;
  const std::uint32_t copyTicks = copy.mtimeNanos / zipread::kNanosPerNtfsTick;
  return (fileTicks > copyTicks) - (fileTicks < copyTicks);
}

// Whether the copy would bring a file back with other permissions: other
// permission bits where the host has Unix modes (a copy that keeps none
// counts as other), other DOS attributes where it has those instead.
bool OtherPermissions(const SourceFile& file, const zipread::ArchiveEntry& copy) {
  if (file.mode != 0) return copy.unixMode == 0 || (copy.unixMode & 07777) != (file.mode & 07777);
  return zipread::RestoredDosAttributes(copy) != (file.dosAttributes & zipread::kRestoredDosAttributes);
}

// Update rule: a file replaces its copy when it is newer, and when it is as
// old but the copy would bring it back with other permissions. An older
// file never replaces a newer copy. Directories keep their entries: they
// carry no content.
bool ReplacesCopy(const SourceFile& file, const zipread::ArchiveEntry& copy) {
  if (file.kind == SourceKind::kDirectory) return false;
  const int order = CompareWithCopyTime(file, copy);
  if (order != 0) return order > 0;
  return file.kind == SourceKind::kFile && OtherPermissions(file, copy);
}

// The deflate option a level is recorded with.
std::uint16_t DeflateOption(int level) {
  if (level >= 8) return kDeflateMaximum;
  if (level <= 1) return kDeflateSuperFast;
  if (level <= 3) return kDeflateFast;
  return 0;
}

// The bytes a plan item moves: a file's content, a kept entry's stored data.
std::uint64_t ItemBytes(const PlanItem& item) {
  if (item.kept != nullptr) return item.kept->compressedSize;
  return item.file->kind == SourceKind::kFile ? item.file->size : 0;
}

// Whether a walked file that an update keeps the copy of has an access
// list; one that can't be opened any more counts as having one.
bool KeptFileHasAccessList(const SourceFile& file) {
  if (file.kind != SourceKind::kFile) return false;
  const host::UniqueFd fd = OpenSourceFile(file.hostPath);
  if (!fd.valid()) return ThrowWhenMemoryShort(errno), true;
  return (host::AttributeKinds(fd.get()) & host::kUnkeptAcl) != 0;
}

std::string Percent(std::uint64_t size, std::uint64_t compressed) {
  if (size == 0 || compressed >= size) return "0%";
  return std::to_string((size - compressed) * 100 / size) + "%";
}

class Builder {
 public:
  explicit Builder(const BuildOptions& options)
      : options_(options), progress_("Adding", options.quiet), place_(options.archivePath) {}

  int Run() {
    if (int status = OpenArchives(); status != kExitOk) return status;
    if (int status = WalkAndPlan(); status != kExitOk) return status;
    if (int status = WriteAll(); status != kExitOk) return status;
    // The old archive is let go first: Windows replaces no file open elsewhere.
    const std::vector<std::uint8_t> comment = old_.comment();
    old_.Close();
    if (!writer_->SetMode(archiveMode_.mode()) || !writer_->Commit(comment)) return Report(writer_->error(), kExitWriteFailed);
    progress_.Finish();
    // Quiet, the notice of what the archive lost is a warning on standard error.
    if (std::string notice = unkept_.Notice(); !notice.empty()) progress_.Message("pkzip: " + notice, options_.quiet);
    progress_.Message(Summary());
    return warnings_ ? kExitIncomplete : kExitOk;
  }

 private:
  // The old archive (refused when its names can't be kept as they come
  // back), then the temporary file of the new one.
  int OpenArchives() {
    if (!place_.error().empty()) return Report(place_.error(), kExitWriteFailed);
    if (std::string error = old_.Open(place_); !error.empty()) return Report(error, kExitBadArchive);
    if (std::string unkept = old_.UnkeptBytes(); !unkept.empty()) return Report(unkept, kExitWouldDrop);
    if (!NoClashes(IndexByRestoredName(OldEntries(), oldByName_))) return kExitNamesClash;
    std::string error;
    writer_ = ArchiveWriter::Create(place_, error);
    archiveMode_ = ArchiveMode(old_.reader() ? old_.mode() : host::NewFilePermissionBits());
    return writer_ ? kExitOk : Report(error, kExitWriteFailed);
  }

  // The walk and the plan.
  int WalkAndPlan() {
    WalkOptions walk = options_.walk;
    walk.excluded.push_back(writer_->identity());
    if (old_.reader()) walk.excluded.push_back(old_.identity());
    walked_ = WalkTree(walk);
    if (!walked_.error.empty()) return Report(walked_.error, kExitReadFailed);
    for (const std::string& path : walked_.skipped) {
      progress_.Message("pkzip: " + host::ShownName(path) + ": left out, its name is no DOS name", true);
      warnings_ = true;
    }
    for (const std::string& path : walked_.leftoversRemoved) {
      progress_.Message("pkzip: " + host::ShownName(path) + ": removed, left by a run that was cut off", true);
    }
    for (const std::string& path : walked_.liveWorkFiles) {
      progress_.Message("pkzip: " + host::ShownName(path) + ": a running pkzip's or pkunzip's work file, left out",
                        true);
      warnings_ = true;
    }
    for (const std::string& path : walked_.unstorableLinks) {
      progress_.Message("pkzip: " + host::ShownName(path) + ": a link of a kind no archive keeps, left out", true);
      warnings_ = true;
    }
    for (const std::string& path : walked_.mountRoots) {
      progress_.Message("pkzip: " + host::ShownName(path) + ": another file system is mounted here, not entered",
                        true);
    }
    std::vector<const SourceFile*> files = DistinctFiles();
    if (old_.reader() && !NoClashes(KindClashes(OldEntries(), oldByName_, files))) return kExitNamesClash;
    MakePlan(files);
    return kExitOk;
  }

  // "3 entries written (1 added or replaced, 2 kept) to A.ZIP, 1234 bytes",
  // each count left out when it is 0.
  std::string Summary() const {
    std::vector<std::string> parts;
    if (added_ > 0) parts.push_back(host::WithThousands(static_cast<long long>(added_)) + " added or replaced");
    if (plan_.size() > added_) {
      parts.push_back(host::WithThousands(static_cast<long long>(plan_.size() - added_)) + " kept");
    }
    std::string line = host::Counted(plan_.size(), "entry", "entries") + " written";
    for (std::size_t i = 0; i < parts.size(); ++i) line += (i == 0 ? " (" : ", ") + parts[i];
    if (!parts.empty()) line += ")";
    return line + " to " + host::ShownName(options_.archivePath) + ", " +
           host::Counted(writer_->position(), "byte", "bytes");
  }

  int Report(const std::string& error, int status) {
    progress_.Message("pkzip: " + error, true);
    progress_.Message(old_.present() ? "pkzip: the archive was left unchanged" : "pkzip: no archive was made", true);
    return status;
  }

  const std::vector<zipread::ArchiveEntry>& OldEntries() const {
    return old_.entries();
  }

  // True when there are no clashes; else names each and reports the refusal.
  bool NoClashes(const std::vector<std::string>& clashes) {
    if (clashes.empty()) return true;
    for (const std::string& clash : clashes) progress_.Message("pkzip: " + clash, true);
    Report("the archive can't take the tree as it is without losing an entry", kExitNamesClash);
    return false;
  }

  // The walked files, one per archive name: a later file of a name already
  // taken (names without paths) is skipped with a warning.
  std::vector<const SourceFile*> DistinctFiles() {
    std::unordered_map<std::string_view, const SourceFile*> taken;
    std::vector<const SourceFile*> files;
    files.reserve(walked_.files.size());
    for (const auto& file : walked_.files) {
      if (!taken.emplace(file.name, &file).second) {
        progress_.Message("pkzip: " + host::ShownName(file.hostPath) + ": another file has the name " +
                              host::ShownName(file.name) + ", skipped",
                          true);
        warnings_ = true;
        continue;
      }
      files.push_back(&file);
    }
    return files;
  }

  // The old entries in their order, each replaced in place by the walked
  // file that comes back under its name (always with -a, when newer with
  // -u), then the new files in walk order. A file whose name no old entry
  // has matches one whose name differs only in case, as the DOS view looks
  // names up (the first such name in byte order that no file has exactly),
  // and takes its spelling: the tree holds one file there, not two.
  void MakePlan(const std::vector<const SourceFile*>& files) {
    const std::vector<zipread::ArchiveEntry>& oldEntries = OldEntries();
    plan_.reserve(oldEntries.size() + files.size());
    for (const auto& entry : oldEntries) plan_.push_back({nullptr, &entry});
    std::vector<const SourceFile*> unmatched;
    std::vector<bool> matched(oldEntries.size(), false);
    for (const SourceFile* file : files) {
      auto found = oldByName_.empty() ? oldByName_.end() : oldByName_.find(RestoredKey(*file));
      if (found == oldByName_.end()) {
        unmatched.push_back(file);
        continue;
      }
      matched[found->second] = true;
      Join(*file, found->second, nullptr);
    }
    if (unmatched.empty() || oldByName_.empty()) {
      for (const SourceFile* file : unmatched) plan_.push_back({file, nullptr});
      return;
    }
    std::unordered_map<std::string, const std::pair<const std::string, std::size_t>*> byLowerName;
    for (const auto& named : oldByName_) {
      if (matched[named.second]) continue;
      auto [at, added] = byLowerName.emplace(host::LowerAsciiText(named.first), &named);
      if (!added && named.first < at->second->first) at->second = &named;
    }
    for (const SourceFile* file : unmatched) {
      auto found = byLowerName.find(host::LowerAsciiText(RestoredKey(*file)));
      if (found == byLowerName.end() || found->second == nullptr) {
        plan_.push_back({file, nullptr});
        continue;
      }
      Join(*file, found->second->second, &found->second->first);
      found->second = nullptr;  // one file to an entry: a second one is new
    }
  }

  // The walked file of an old entry's name: in the entry's place when it
  // replaces it, else beside the kept entry.
  void Join(const SourceFile& file, std::size_t index, const std::string* spelling) {
    if (!options_.onlyNewer || ReplacesCopy(file, OldEntries()[index])) {
      plan_[index] = {&file, nullptr, nullptr, spelling};
    } else {
      plan_[index].keptInTree = &file;
    }
  }

  int WriteAll() {
    Dispatcher dispatcher(plan_, options_.level, options_.threads);
    for (const PlanItem& item : plan_) totalBytes_ += ItemBytes(item);
    for (const PlanItem& item : plan_) {
      shownName_ = host::ShownName(item.kept ? item.kept->name : ArchiveName(item));
      ShowProgress(0);
      std::string error;
      std::string note;
      if (item.keptInTree) archiveMode_.Add(*item.keptInTree, KeptFileHasAccessList(*item.keptInTree));
      bool ok = item.kept ? CopyKept(*item.kept, error) : WriteFile(*item.file, ArchiveName(item), dispatcher, error, note);
      if (!ok) {
        std::string name = item.kept ? item.kept->name : item.file->hostPath;
        // An entry the old archive can't give up whole is damage of that archive.
        const int readFailure = item.kept ? kExitBadArchive : kExitReadFailed;
        return Report(error.empty() ? writer_->error() : host::ShownName(name) + ": " + error,
                      error.empty() ? kExitWriteFailed : readFailure);
      }
      doneBytes_ += ItemBytes(item);
      if (item.file) {
        ++added_;
        progress_.Entry("  adding: " + shownName_ + note);
      }
    }
    ShowProgress(0);
    return kExitOk;
  }

  // The bytes done (those of the entries written, and more of the one being
  // written), on a terminal.
  void ShowProgress(std::uint64_t moreBytes) { progress_.Bytes(doneBytes_ + moreBytes, totalBytes_, shownName_); }

  EntryHeader HeaderFor(const SourceFile& file, const std::string& name) const {
    EntryHeader header;
    header.name = name;
    header.mtime = file.mtime;
    header.unixMode = file.mode;
    header.dosAttributes = file.dosAttributes;
    header.mtimeNanos = static_cast<std::uint32_t>(file.mtimeNanos);
    header.hasNtfsTimes = file.hasNtfsTimes;
    header.accessed = {file.accessed.seconds, file.accessed.nanos};
    header.created = {file.created.seconds, file.created.nanos};
    header.hasOwner = file.hasOwner;
    header.uid = file.uid;
    header.gid = file.gid;
    header.isDirectory = file.kind == SourceKind::kDirectory;
    header.size = file.size;
    header.deflateOption = DeflateOption(options_.level);
    header.localOffset = writer_->position();
    return header;
  }

  // Writes a complete entry whose data is known: header, data, central record.
  bool WriteWhole(EntryHeader header, const std::vector<std::uint8_t>& data) {
    header.compressedSize = data.size();
    if (!writer_->Write(LocalHeader(header)) || !writer_->Write(data)) return false;
    return writer_->AddCentralEntry(header);
  }

  // What reading a file saw: what the archive won't keep of it, and who may
  // read it. A regular file has no default access list, so an access list
  // attribute of it is one that grants.
  void NoteRead(const SourceFile& file, const CompressedPiece& piece) {
    unkept_.Add(piece.unkept);
    archiveMode_.Add(file, (piece.unkept & host::kUnkeptAcl) != 0);
  }

  // False with error empty for a write failure, error set for a read failure.
  bool WriteFile(const SourceFile& file, const std::string& name, Dispatcher& dispatcher, std::string& error,
                 std::string& note) {
    EntryHeader header = HeaderFor(file, name);
    unkept_.Add(file.unkept);
    if (file.kind == SourceKind::kDirectory) return WriteWhole(header, {});
    if (file.kind == SourceKind::kLink) {
      const std::optional<std::string> text = ReadSourceLink(file.hostPath);
      if (!text) return ThrowWhenMemoryShort(errno), error = std::strerror(errno), false;
      const std::vector<std::uint8_t> target(text->begin(), text->end());
      header.size = target.size();
      header.crc = host::Crc32(0, target.data(), target.size());
      archiveMode_.Add(file, false);
      return WriteWhole(header, target);
    }
    std::uint64_t tasks = TaskCount({&file, nullptr});
    if (file.size <= kWholeFileLimit) {
      CompressedPiece piece = dispatcher.Next();
      if (!piece.error.empty()) return error = piece.error, false;
      NoteRead(file, piece);
      header.crc = piece.crc;
      header.method = piece.stored ? kMethodStored : kMethodDeflated;
      note = piece.stored ? "  (stored 0%)" : "  (deflated " + Percent(file.size, piece.data.size()) + ")";
      return WriteWhole(header, piece.data);
    }
    return WriteChunked(file, header, tasks, dispatcher, error, note);
  }

  bool WriteChunked(const SourceFile& file, EntryHeader header, std::uint64_t tasks, Dispatcher& dispatcher,
                    std::string& error, std::string& note) {
    header.method = options_.level == 0 ? kMethodStored : kMethodDeflated;
    if (!writer_->Write(LocalHeader(header))) return false;
    std::uint64_t dataStart = writer_->position();
    std::uint64_t span = PieceSpan(file.size);
    std::uint32_t crc = 0;
    bool allKeptAsIs = true;  // no chunk shrank
    for (std::uint64_t t = 0; t < tasks; ++t) {
      CompressedPiece piece = dispatcher.Next();
      if (!piece.error.empty()) {
        error = piece.error;
        for (++t; t < tasks; ++t) dispatcher.Next();  // let the remaining chunks drain
        return false;
      }
      NoteRead(file, piece);
      allKeptAsIs = allKeptAsIs && piece.keptAsIs;
      if (t * kChunkSize % span == 0) header.pieces.push_back({writer_->position() - dataStart, t * kChunkSize});
      crc = zipread::JoinedCrc(crc, piece.crc, piece.rawSize);
      if (!writer_->Write(piece.data)) return false;
      ShowProgress(std::min(file.size, (t + 1) * kChunkSize));
    }
    header.crc = crc;
    header.compressedSize = writer_->position() - dataStart;
    if (header.method == kMethodDeflated && header.compressedSize >= header.size && !allKeptAsIs) {
      // Deflate did not shrink it: write the file again, stored. A file no
      // chunk of which shrank is left in its stored blocks: they cost 5
      // bytes in 64 KiB, reading it all again would cost a copy.
      if (!writer_->TruncateTo(dataStart) || !CopyStored(file, crc, error)) return false;
      header.method = kMethodStored;
      header.compressedSize = header.size;
    }
    // Only a deflated entry of two pieces or more has a table to give.
    if (header.method == kMethodStored || header.pieces.size() < 2) header.pieces.clear();
    note = header.method == kMethodStored ? "  (stored 0%)"
                                          : "  (deflated " + Percent(header.size, header.compressedSize) + ")";
    if (!writer_->Rewrite(header.localOffset, LocalHeader(header))) return false;
    return writer_->AddCentralEntry(header);
  }

  // Appends the file's bytes unchanged; its CRC must still be the one the
  // chunks gave, else the file changed in between.
  bool CopyStored(const SourceFile& file, std::uint32_t expectedCrc, std::string& error) {
    const host::UniqueFd fd = OpenSourceFile(file.hostPath);
    if (!fd.valid()) return ThrowWhenMemoryShort(errno), error = std::strerror(errno), false;
    std::vector<std::uint8_t> buffer(kChunkSize);
    std::uint64_t total = 0;
    std::uint32_t crc = 0;
    bool ok = true;
    while (ok) {
      const std::ptrdiff_t n = host::ReadSome(fd.get(), reinterpret_cast<char*>(buffer.data()), buffer.size());
      if (n < 0) error = std::strerror(errno), ok = false;
      if (n <= 0) break;
      crc = host::Crc32(crc, buffer.data(), static_cast<std::size_t>(n));
      total += static_cast<std::uint64_t>(n);
      ok = writer_->Write(buffer.data(), static_cast<std::size_t>(n));
    }
    if (ok && (total != file.size || crc != expectedCrc)) error = "changed while being added", ok = false;
    return ok;
  }

  // A kept entry goes into the new archive whole: its local record, its
  // data and its data descriptor byte for byte, and its central record with
  // only the offset of its local record changed. Whatever its method, flags,
  // extra fields and comment, it reads in the new archive as in the old one.
  // False with error set when the old archive gives it up only in part.
  bool CopyKept(const zipread::ArchiveEntry& entry, std::string& error) {
    zipread::ArchiveReader& reader = *old_.reader();
    zipread::EntryRanges ranges;
    std::vector<std::uint8_t> central;
    if (!reader.FindRanges(entry, ranges, error) || !reader.ReadCentralRecord(entry, central, error)) {
      return error = "cannot be copied whole from the old archive: " + error, false;
    }
    const std::optional<std::vector<std::uint8_t>> moved = zipread::RelocatedCentralRecord(central, writer_->position());
    if (!moved) return error = "its central record can't take its new offset", false;
    bool writeFailed = false;
    std::uint64_t copied = 0;
    bool read = reader.ReadRange(ranges.localOffset, ranges.end - ranges.localOffset,
                                 [&](const std::uint8_t* data, std::size_t length) {
                                   writeFailed = !writer_->Write(data, length);
                                   ShowProgress(std::min(copied += length, entry.compressedSize));
                                   return !writeFailed;
                                 },
                                 error);
    if (writeFailed) return error.clear(), false;
    if (!read) return error = "cannot copy from the old archive: " + error, false;
    return writer_->AddCentralRecord(*moved);
  }

  const BuildOptions& options_;
  ConsoleProgress progress_;
  ArchivePlace place_;  // before the writer, which uses it until it goes
  OldArchive old_;
  std::unordered_map<std::string, std::size_t> oldByName_;  // restored name -> index of the old entry
  std::unique_ptr<ArchiveWriter> writer_;
  WalkResult walked_;
  std::vector<PlanItem> plan_;
  std::size_t added_ = 0;
  bool warnings_ = false;
  host::UnkeptTally unkept_;
  ArchiveMode archiveMode_{0};  // from the start mode once the old archive is open
  std::uint64_t totalBytes_ = 0;  // of the whole plan (ItemBytes)
  std::uint64_t doneBytes_ = 0;   // of the entries written
  std::string shownName_;         // of the entry being written, control characters rendered
};

}  // namespace

int BuildArchive(const BuildOptions& options) { return Builder(options).Run(); }

}  // namespace zipio
