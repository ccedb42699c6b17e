// Extraction: plan (names checked, duplicates and links through links
// refused, existing files compared), then decode in parallel, then links,
// then directory attributes.
#include "outside/zip/extractor.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "host/directory_fd.h"
#include "host/disk_trouble.h"
#include "host/file_record.h"
#include "host/restored_metadata.h"
#include "host/shown_name.h"
#include "host/terminal_query.h"
#include "host/thousands.h"
#include "host/thread_room.h"
#include "host/dos_quote.h"
#include "host/dos_search.h"
#include "host/inherited_acl.h"
#include "host/unique_fd.h"
#include "outside/zip/console_progress.h"
#include "outside/zip/existing_file.h"
#include "outside/zip/exit_status.h"
#include "outside/zip/interrupt_cleanup.h"
#include "outside/zip/per_thread.h"
#include "outside/zip/safe_paths.h"
#include "outside/zip/target_file.h"
#include "outside/zip/worker_pool.h"
#include "zipread/archive_reader.h"
#include "zipread/entry_attributes.h"
#include "zipread/entry_decoder.h"
#include "zipread/entry_names.h"
#include "zipread/path_judge.h"

namespace zipio {

namespace {

// Raw and decoded bytes of small entries queued for the workers.
constexpr std::uint64_t kInFlightBudget = 24u << 20;
// What a large entry counts against that budget: it holds no data while it
// waits, but an open file, so no more than a few dozen wait at once.
constexpr std::uint64_t kLargeEntryWeight = 1u << 20;
// Entries planned, checked against the disk and extracted together.
constexpr std::size_t kJobsPerRound = 8192;
// A directory made again gets its set-group-ID bit (new files take its
// group) and sticky bit (only owners may remove files) as archived, where the
// user may set them; a file never gets set-user-ID, set-group-ID or sticky.
constexpr std::uint32_t kSetGroupId = 02000;
constexpr std::uint32_t kSticky = 01000;
constexpr std::uint32_t kDirectoryModeBits = 0777 | kSetGroupId | kSticky;
constexpr std::uint32_t kDosReadOnly = 0x01;  // in the low byte of the external attributes

// Directory paths held at once while their attributes are set.
constexpr std::uint64_t kDirectoryBudget = 16u << 20;
constexpr std::uint64_t kDirectoryOverhead = 64;

struct Job {
  zipread::ArchiveEntry entry;
  std::string shown;        // the path as it will exist below the target, components joined by '/'
  std::string linkTarget;   // for links, read before the link is made
  std::size_t depth = 0;    // its number of components

  // The components of shown, made when needed: kept for every entry they
  // would cost a string per level of each path, gigabytes in a tree
  // thousands of levels deep.
  std::vector<std::string> Parts() const {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t slash; (slash = shown.find('/', start)) != std::string::npos; start = slash + 1) {
      parts.push_back(shown.substr(start, slash - start));
    }
    parts.push_back(shown.substr(start));
    return parts;
  }
  std::string Leaf() const { return shown.substr(shown.rfind('/') + 1); }
  std::string ParentPath() const {
    std::size_t slash = shown.rfind('/');
    return slash == std::string::npos ? "" : shown.substr(0, slash);
  }
};

// What became of one entry. status is kExitOk or the status it adds.
struct Outcome {
  int status = kExitOk;
  std::string line;     // progress line (status ok)
  std::string message;  // a problem, shown on standard error
  std::uint64_t bytes = 0;  // the entry's content, counted in the progress line once it is done
  std::uint64_t counted = 0;  // of those, what the progress line counted while it was decoded
};

int Worse(int a, int b) {
  auto rank = [](int s) { return s == kExitWriteFailed ? 3 : s == kExitBadArchive ? 2 : s == kExitIncomplete ? 1 : 0; };
  return rank(a) >= rank(b) ? a : b;
}

class Extractor {
 public:
  explicit Extractor(const ExtractOptions& options)
      : options_(options), progress_(options.testOnly ? "Testing" : "Extracting", options.quiet), fileMask_(host::NewFilePermissionBits()) {}

  int Run() {
    InstallInterruptCleanup();
    std::string error;
    reader_ = zipread::ArchiveReader::Open(options_.archivePath, error);
    if (!reader_) return Problem(options_.shownName + ": " + error, kExitBadArchive), status_;
    for (const std::string& warning : reader_->warnings()) {
      progress_.Message("pkunzip: " + options_.shownName + ": warning: " + warning, true);
    }
    if (reader_->salvaged()) status_ = kExitBadArchive;
    if (std::optional<host::FileRecord> archive = host::RecordOfPath(options_.archivePath)) archiveStat_ = *archive;
    if (!options_.testOnly && !OpenTarget()) return status_;
    pool_ = std::make_unique<WorkerPool>(options_.threads);
    FindClashes();
    CountBytes();
    if (!RoomForAll()) return status_;
    ExtractFilesAndDirectories();
    ExtractLinks();
    FinishDirectories();
    progress_.Bytes(totalBytes_, totalBytes_, currentName_);  // entries refused count as done too
    progress_.Finish();
    std::string summary = std::to_string(done_) + (done_ == 1 ? " entry " : " entries ") +
                          (options_.testOnly ? "tested OK" : "extracted");
    if (identical_ > 0) summary += ", " + std::to_string(identical_) + " identical and skipped";
    if (failed_ > 0) summary += ", " + std::to_string(failed_) + " not";
    progress_.Message(summary);
    return status_;
  }

 private:
  // Names in messages and progress lines are shown as DIR shows them.
  void Problem(const std::string& text, int status) {
    progress_.Message("pkunzip: " + host::ShownName(text), true);
    status_ = Worse(status_, status);
  }

  // A problem with one entry: it is not extracted.
  void EntryProblem(const std::string& text, int status) {
    Problem(text, status);
    ++failed_;
  }

  bool OpenTarget() {
    const std::string& target = options_.targetDirectory;
    const int makeFailure = host::MakeDirectoryByPath(target);
    const bool made = makeFailure == 0;
    if (!made && makeFailure != EEXIST) {
      Problem(target + ": " + std::strerror(makeFailure), kExitWriteFailed);
      return false;
    }
    rootFd_ = host::OpenDirectory(target);
    int failure = rootFd_.valid() ? 0 : errno;
    // A target made here is one of the directories the extraction creates:
    // no inherited access ACL, as for those below it.
    if (failure == 0 && made) failure = host::DropInheritedAcl(rootFd_.get());
    if (failure != 0) {
      Problem(target + ": " + std::strerror(failure), kExitWriteFailed);
      return false;
    }
    rootPath_ = host::AbsolutePath(target);
    return true;
  }

  bool Matches(const std::string& last) const {
    return std::any_of(options_.patterns.begin(), options_.patterns.end(),
                       [&](const std::string& p) { return host::MatchesDosPattern(p, last); });
  }

  void Refuse(const zipread::ArchiveEntry& entry, const std::string& why, int status) {
    EntryProblem(entry.name + ": " + why + ", skipped", status);
  }

  // The job an entry becomes when it is selected, its name is safe and it
  // can be decoded; refusals are reported when report is true.
  std::optional<Job> Select(const zipread::ArchiveEntry& entry, bool report) {
    if (zipread::NamesTheTarget(entry)) return std::nullopt;
    std::string reason;
    auto parts = zipread::SplitEntryName(entry.name, reason);
    if (!parts) {
      if (report) Refuse(entry, reason, kExitIncomplete);
      return std::nullopt;
    }
    if (!Matches(parts->back())) return std::nullopt;
    if (!options_.keepPaths && !options_.testOnly) {
      if (entry.kind == zipread::EntryKind::kDirectory) return std::nullopt;
      parts = std::vector<std::string>{parts->back()};
    }
    if (entry.kind != zipread::EntryKind::kDirectory) {
      if (std::string why = zipread::WhyNotDecodable(entry); !why.empty()) {
        bool unsupported = entry.encryption != 0 || (entry.method != 0 && entry.method != 8);
        if (report) Refuse(entry, why, unsupported ? kExitIncomplete : kExitBadArchive);
        return std::nullopt;
      }
    }
    return Job{entry, zipread::JoinParts(*parts, parts->size()), "", parts->size()};
  }

  // Finds, before anything is written, the paths two entries share and the
  // links something else would be written through.
  void FindClashes() {
    judge_ = std::make_unique<zipread::PathJudge>(*reader_, [this](const zipread::ArchiveEntry& entry) {
      std::optional<Job> job = Select(entry, false);
      return job ? std::optional<std::string>(std::move(job->shown)) : std::nullopt;
    });
  }

  // The content of the files to be extracted, for the progress line, and
  // of those whose data the archive can hold, for the space check.
  void CountBytes() {
    reader_->ForEachEntry([&](const zipread::ArchiveEntry& entry) {
      if (entry.kind != zipread::EntryKind::kFile || !Select(entry, false)) return true;
      totalBytes_ += entry.size;
      if (entry.compressedSize <= archiveStat_.size) {
        writtenBytes_ = entry.size > UINT64_MAX - writtenBytes_ ? UINT64_MAX : writtenBytes_ + entry.size;
      }
      return true;
    });
  }

  // Walks the entries, handing take those it keeps. Every walk judges the
  // same entries alike; only the first reports.
  void Walk(bool report, const std::function<void(Job&)>& take) {
    judge_->StartWalk();
    reader_->ForEachEntry([&](const zipread::ArchiveEntry& entry) {
      std::optional<Job> job = Select(entry, report);
      if (!job) return true;
      std::string other;
      switch (judge_->Judge(entry, job->shown, other)) {
        case zipread::PathJudge::Verdict::kTake:
          take(*job);
          break;
        case zipread::PathJudge::Verdict::kAgain:
          break;
        case zipread::PathJudge::Verdict::kBelowLink:
          if (report) Refuse(entry, "would be written through the link " + other, kExitIncomplete);
          break;
        case zipread::PathJudge::Verdict::kDuplicate:
          if (report) Refuse(entry, "another entry has the same name", kExitIncomplete);
          break;
      }
      return true;
    });
  }

  // Files and directories in rounds of kJobsPerRound entries; links wait
  // for ExtractLinks.
  void ExtractFilesAndDirectories() {
    std::vector<Job> round;
    auto extract = [&] {
      // Existing files first: below a directory not there yet none exists,
      // which one look tells for all of them. Then the directories, which
      // need no wait for the files before them.
      if (!options_.testOnly) ResolveExisting(round);
      for (const Job& job : round) {
        if (job.entry.kind == zipread::EntryKind::kDirectory) Show(MakeDirectory(job));
      }
      ProcessFiles(round);
      round.clear();
    };
    Walk(true, [&](Job& job) {
      if (job.entry.kind == zipread::EntryKind::kLink) return;
      round.push_back(std::move(job));
      if (round.size() >= kJobsPerRound) extract();
    });
    extract();
    FinishFiles();
  }

  // Links come after every file, so no file of this archive is written
  // through one of them.
  void ExtractLinks() {
    if (!judge_->hasLinks()) return;
    std::vector<Job> round;
    auto extract = [&] {
      if (!options_.testOnly) ResolveExisting(round);
      for (const Job& job : round) Show(MakeLink(job));
      round.clear();
    };
    Walk(false, [&](Job& job) {
      if (job.entry.kind != zipread::EntryKind::kLink || !ReadLinkTarget(job)) return;
      round.push_back(std::move(job));
      if (round.size() >= kJobsPerRound) extract();
    });
    extract();
  }

  bool ReadLinkTarget(Job& job) {
    const zipread::ArchiveEntry& entry = job.entry;
    if (entry.size > kMaxLinkTarget || entry.compressedSize > kMaxLinkTarget) {
      Refuse(entry, "link target too long", kExitBadArchive);
      return false;
    }
    std::vector<std::uint8_t> target;
    std::string error;
    std::optional<std::vector<std::uint8_t>> raw = ReadSmall(entry, error);
    if (!raw || !zipread::DecodeInMemory(entry, *raw, target, error)) {
      Refuse(entry, error, kExitBadArchive);
      return false;
    }
    job.linkTarget.assign(target.begin(), target.end());
    if (job.linkTarget.empty() || job.linkTarget.find('\0') != std::string::npos) {
      Refuse(entry, "invalid link target", kExitBadArchive);
      return false;
    }
    return true;
  }

  // Existing files: identical ones are skipped, differing ones replaced only
  // with -o or a "y"/"a" answer on a terminal, else kept.
  void ResolveExisting(std::vector<Job>& jobs) {
    bool askable = host::IsTerminal(0);
    std::string missingParent = "\n";  // a directory found missing: nothing below it exists
    std::erase_if(jobs, [&](const Job& job) {
      if (job.entry.kind == zipread::EntryKind::kDirectory) return false;
      std::string parent = job.ParentPath();
      if (parent == missingParent) return false;
      switch (InspectExisting(rootFd_.get(), job.Parts(), job.entry, job.linkTarget, archiveStat_.identity)) {
        case Existing::kNoDirectory:
          missingParent = parent;
          return false;
        case Existing::kAbsent:
          return false;
        case Existing::kBlocked:
          Refuse(job.entry, "would be written through a link or into a file", kExitIncomplete);
          return true;
        case Existing::kTheArchive:
          Refuse(job.entry, "would overwrite the archive being read", kExitIncomplete);
          return true;
        case Existing::kDirectory:
          Refuse(job.entry, "a directory of that name exists", kExitIncomplete);
          return true;
        case Existing::kIdentical:
          progress_.Entry("  identical, skipped: " + host::ShownName(job.shown));
          doneBytes_ += job.entry.size;
          ++identical_;
          return true;
        case Existing::kDiffers:
          break;
      }
      if (!overwriteAll_ && askable) {
        progress_.Finish();  // the question goes on a line of its own
        char answer = AskOverwrite(host::ShownName(job.shown));
        overwriteAll_ = answer == 'a';
        if (answer != 'n') return false;
      }
      if (overwriteAll_) return false;
      EntryProblem(job.shown + ": exists and differs, kept", kExitIncomplete);
      return true;
    });
  }

  // The entry's permission bits where it keeps a Unix mode; else those of
  // a new file, less the write bits where DOS's read-only attribute is set
  // (archives made on DOS or Windows), as other extractors restore them.
  std::uint32_t FileMode(const zipread::ArchiveEntry& entry) const {
    if (entry.unixMode != 0) return entry.unixMode & 0777;
    return (entry.externalAttributes & kDosReadOnly) != 0 ? fileMask_ & ~0222u : fileMask_;
  }

  // What a file or link restored from the entry gets: its permission bits
  // (FileMode) where the host has them, its DOS attributes where the host
  // keeps those, its times, and its owner when this run may give it.
  host::RestoredMetadata MetadataOf(const zipread::ArchiveEntry& entry) const {
    host::RestoredMetadata metadata;
    metadata.permissionBits = FileMode(entry);
    metadata.dosAttributes = zipread::RestoredDosAttributes(entry);
    metadata.modified = {entry.mtime, entry.mtimeNanos};
    metadata.hasNtfsTimes = entry.hasNtfsTimes;
    metadata.accessed = {entry.accessed.seconds, entry.accessed.nanos};
    metadata.created = {entry.created.seconds, entry.created.nanos};
    metadata.setOwner = entry.hasOwner && mayGiveOwners_;
    metadata.uid = entry.uid;
    metadata.gid = entry.gid;
    return metadata;
  }

  // A directory's: its archived mode bits, the set-group-ID and sticky bits
  // included; with none archived, the permissions stay as made.
  host::RestoredMetadata DirectoryMetadataOf(const zipread::ArchiveEntry& entry) const {
    host::RestoredMetadata metadata = MetadataOf(entry);
    metadata.permissionBits = entry.unixMode & kDirectoryModeBits;
    metadata.setPermissions = metadata.permissionBits != 0;
    return metadata;
  }

  // Consecutive small entries of one directory, decoded and written by one
  // worker: threads then seldom work in the same directory at once (which
  // the kernel serializes), and the directory is opened once per batch.
  struct Batch {
    std::vector<Job> jobs;
    std::vector<std::vector<std::uint8_t>> raws;
    std::string parent;
    std::uint64_t bytes = 0;  // content, raw bytes and bookkeeping, against the in-flight budget
  };
  struct Pending {
    std::future<std::vector<Outcome>> outcomes;
    std::uint64_t bytes;
  };

  std::vector<Outcome> DecodeBatch(const Batch& batch) const {
    std::vector<Outcome> outcomes;
    std::unique_ptr<ParentDirectory> parent;
    if (!options_.testOnly) parent = std::make_unique<ParentDirectory>(rootFd_.get(), rootPath_, batch.jobs[0].Parts());
    for (std::size_t i = 0; i < batch.jobs.size(); ++i) {
      outcomes.push_back(DecodeAndWrite(batch.jobs[i], batch.raws[i], parent.get()));
      outcomes.back().bytes = batch.jobs[i].entry.size;
    }
    return outcomes;
  }

  // Decodes one entry held in memory and writes it into parent (or, testing,
  // only checks it).
  Outcome DecodeAndWrite(const Job& job, const std::vector<std::uint8_t>& raw, const ParentDirectory* parent) const {
    std::vector<std::uint8_t> content;
    std::string error;
    if (!zipread::DecodeInMemory(job.entry, raw, content, error)) {
      return {kExitBadArchive, "", job.entry.name + ": " + error + (options_.testOnly ? "" : ", not extracted")};
    }
    if (options_.testOnly) return {kExitOk, "  testing: " + job.shown + "  OK", ""};
    if (!parent->ok()) return WriteProblem(job, parent->failure(), parent->error());
    TargetFile target(*parent, job.Leaf());
    if (!target.Open(error) || !target.Write(content.data(), content.size(), error) ||
        !target.Commit(MetadataOf(job.entry), error)) {
      return WriteProblem(job, target.failure(), error);
    }
    return {kExitOk, "  extracting: " + job.shown, ""};
  }


  // A failed write: the disk's trouble (full, size limit, permissions) or a
  // refused place (a link or a file in the way).
  static Outcome WriteProblem(const Job& job, int failure, const std::string& error) {
    const bool diskTrouble = host::IsDiskTrouble(failure);
    return {diskTrouble ? kExitWriteFailed : kExitIncomplete, "", job.shown + ": " + error + ", not extracted"};
  }

  // A large entry on its way through the workers: one task for each of its
  // pieces, written side by side, or one that streams it; the task that
  // ends last finishes the entry.
  struct LargeEntry {
    LargeEntry(Job job, const zipread::RawSource& source)
        : job(std::move(job)), source(source), pieces(zipread::UsablePieces(this->job.entry)),
          crcs(pieces.size()), left(std::max<std::size_t>(pieces.size(), 1)) {}
    Job job;
    zipread::RawSource source;
    std::vector<zipread::Piece> pieces;  // none: streamed
    std::unique_ptr<ParentDirectory> parent;  // not when testing
    std::unique_ptr<TargetFile> target;
    std::vector<std::uint32_t> crcs;  // of each piece
    std::atomic<std::size_t> left;    // tasks not yet ended
    std::atomic<bool> disagrees{false};  // a piece is not where the table says
    std::atomic<int> writeFailure{0};
    std::atomic<std::uint64_t> counted{0};  // decoded so far, for the progress line
    std::mutex mutex;
    std::exception_ptr thrown;  // memory ran short in a task
    std::promise<std::vector<Outcome>> done;
  };

  // One task of a large entry: its piece index, or 0 when it is streamed.
  void RunLargeTask(LargeEntry& large, std::size_t index) const {
    try {
      if (!large.pieces.empty() && !large.disagrees && large.writeFailure == 0) DecodeLargePiece(large, index);
    } catch (...) {
      std::lock_guard lock(large.mutex);
      large.thrown = std::current_exception();
    }
    if (large.left.fetch_sub(1) != 1) return;
    try {
      if (large.thrown) std::rethrow_exception(large.thrown);
      Outcome outcome = FinishLarge(large);
      outcome.bytes = large.job.entry.size;
      outcome.counted = large.counted;
      large.done.set_value({outcome});
    } catch (...) {
      large.done.set_exception(std::current_exception());
    }
  }

  void DecodeLargePiece(LargeEntry& large, std::size_t index) const {
    static PerThread<zipread::PieceBuffers> perThread;
    zipread::PieceBuffers& buffers = perThread.Get();
    const zipread::Piece& piece = large.pieces[index];
    if (!zipread::DecodePiece(large.source, piece, buffers, large.crcs[index])) {
      large.disagrees = true;
      return;
    }
    Count(large, piece.decodedLength);
    int failure = 0;
    const std::vector<std::uint8_t>& decoded = buffers.decoded;
    if (large.target && !large.target->WriteAt(piece.decodedOffset, decoded.data(), decoded.size(), failure)) {
      large.writeFailure = failure;
    }
  }

  void Count(LargeEntry& large, std::uint64_t bytes) const {
    large.counted += bytes;
    largeBytesDecoded_ += bytes;
  }

  // The pieces' CRCs joined, against the entry's.
  static bool PiecesMakeTheEntry(const LargeEntry& large) {
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < large.pieces.size(); ++i) {
      crc = zipread::JoinedCrc(crc, large.crcs[i], large.pieces[i].decodedLength);
    }
    return crc == large.job.entry.crc;
  }

  // Once every task ended: the pieces taken when they make the entry, else
  // the entry streamed (again), whose checks decide.
  Outcome FinishLarge(LargeEntry& large) const {
    const Job& job = large.job;
    if (large.writeFailure != 0) {
      return WriteProblem(job, large.writeFailure, std::string("cannot write: ") + std::strerror(large.writeFailure));
    }
    std::string error;
    const bool piecesTaken = !large.pieces.empty() && !large.disagrees && PiecesMakeTheEntry(large);
    if (!piecesTaken) {
      std::string writeError;
      if (large.target && !large.target->Restart(writeError)) {
        return WriteProblem(job, large.target->failure(), writeError);
      }
      if (large.counted > 0) largeBytesDecoded_ -= large.counted.exchange(0);
      bool ok = zipread::DecodeStreaming(large.source, job.entry, [&](const std::uint8_t* data, std::size_t length) {
        Count(large, length);
        return !large.target || large.target->Write(data, length, writeError);
      }, error);
      if (!writeError.empty()) return WriteProblem(job, large.target->failure(), writeError);
      if (!ok) return {kExitBadArchive, "", job.entry.name + ": " + error + (options_.testOnly ? "" : ", not extracted")};
    }
    if (options_.testOnly) return {kExitOk, "  testing: " + job.shown + "  OK", ""};
    large.target->SetLength(job.entry.size);
    if (!large.target->Commit(MetadataOf(job.entry), error)) {
      return WriteProblem(job, large.target->failure(), error);
    }
    return {kExitOk, "  extracting: " + job.shown, ""};
  }

  // Hands a large entry to the workers, after the batch gathered before it.
  // Its outcome is shown in its place.
  void SubmitLarge(Job job, const zipread::RawSource& source) {
    SubmitBatch();
    auto large = std::make_shared<LargeEntry>(std::move(job), source);
    if (!options_.testOnly) {
      const Job& shown = large->job;
      std::string error;
      large->parent = std::make_unique<ParentDirectory>(rootFd_.get(), rootPath_, shown.Parts());
      if (!large->parent->ok()) {
        return ShowInOrder(WithBytes(WriteProblem(shown, large->parent->failure(), large->parent->error()), shown));
      }
      large->target = std::make_unique<TargetFile>(*large->parent, shown.Leaf());
      if (!large->target->Open(error)) return ShowInOrder(WithBytes(WriteProblem(shown, large->target->failure(), error), shown));
    }
    pending_.push_back({large->done.get_future(), kLargeEntryWeight});
    inFlight_ += kLargeEntryWeight;
    ShowBytes();
    // Counted before the first task starts, which may end at once.
    const std::size_t tasks = large->left;
    for (std::size_t task = 0; task < tasks; ++task) {
      pool_->Submit(std::function<bool()>([this, large, task] { return RunLargeTask(*large, task), true; }));
    }
    ShowDone();
  }

  static Outcome WithBytes(Outcome outcome, const Job& job) {
    outcome.bytes = job.entry.size;
    return outcome;
  }

  void Show(const Outcome& outcome) {
    if (outcome.status == kExitOk) {
      ++done_;
      progress_.Entry(host::ShownName(outcome.line));
    } else {
      EntryProblem(outcome.message, outcome.status);
    }
    doneBytes_ += outcome.bytes;
    largeBytesDecoded_ -= outcome.counted;
    ShowBytes();
  }

  // The bytes done, with those of large entries decoded so far.
  void ShowBytes() { progress_.Bytes(doneBytes_ + largeBytesDecoded_, totalBytes_, currentName_); }

  // The file the progress line names: the one being read or decoded here.
  void NameInProgress(const Job& job) {
    if (progress_.onTerminal()) currentName_ = host::ShownName(job.shown);
  }

  // The files of the whole extraction must fit the free space, not each
  // alone: entries that each fit could still fill the disk together.
  bool RoomForAll() {
    if (options_.testOnly) return true;
    const std::optional<host::FreeSpace> fs = host::FreeSpaceAt(rootFd_.get());
    if (!fs || writtenBytes_ / fs->blockSize <= fs->freeBlocks) return true;
    Problem("the files to extract hold " + host::Counted(writtenBytes_, "byte", "bytes") + ", only " +
                host::Counted(fs->freeBlocks * fs->blockSize, "byte is", "bytes are") +
                " free: nothing extracted",
            kExitWriteFailed);
    return false;
  }

  bool EnoughSpace(const zipread::ArchiveEntry& entry) const {
    if (options_.testOnly) return true;
    const std::optional<host::FreeSpace> fs = host::FreeSpaceAt(rootFd_.get());
    return !fs || entry.size / fs->blockSize <= fs->freeBlocks;
  }

  // Reads the raw bytes of a small entry; nullopt (with error) on failure.
  std::optional<std::vector<std::uint8_t>> ReadSmall(const zipread::ArchiveEntry& entry, std::string& error) {
    std::vector<std::uint8_t> raw;
    if (!reader_->ReadAllRaw(entry, raw, error)) return std::nullopt;
    return raw;
  }

  // Hands the batch being gathered to the workers, and shows the outcomes
  // of those done.
  void SubmitBatch() {
    if (batch_.jobs.empty()) return;
    auto shared = std::make_shared<Batch>(std::move(batch_));
    batch_ = Batch{};
    pending_.push_back({pool_->Submit(std::function<std::vector<Outcome>()>([this, shared] { return DecodeBatch(*shared); })),
                        shared->bytes});
    inFlight_ += shared->bytes;
    ShowDone();
  }

  // Shows the outcomes ready in order, waiting while too much is in flight.
  void ShowDone() {
    while (!pending_.empty() && (inFlight_ > inFlightBudget_ ||
                                 pending_.front().outcomes.wait_for(std::chrono::seconds(0)) == std::future_status::ready)) {
      ShowFirstPending();
    }
  }

  void ShowFirstPending() {
    // A large entry may take a while: the progress line moves meanwhile.
    while (pending_.front().outcomes.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) ShowBytes();
    for (const auto& outcome : pending_.front().outcomes.get()) Show(outcome);
    inFlight_ -= pending_.front().bytes;
    pending_.pop_front();
  }

  // Waits for every batch handed to the workers and shows its outcomes.
  void FinishFiles() {
    SubmitBatch();
    while (!pending_.empty()) ShowFirstPending();
  }

  // Shows an outcome of this thread after everything before it.
  void ShowInOrder(const Outcome& outcome) {
    FinishFiles();
    Show(outcome);
  }

  // The files of a round; small ones go to the workers in batches that may
  // still run while the next round is planned.
  void ProcessFiles(std::vector<Job>& jobs) {
    constexpr std::uint64_t kBatchBytes = 1u << 20;
    constexpr std::size_t kBatchEntries = 1024;
    constexpr std::uint64_t kJobOverhead = 256;
    for (Job& job : jobs) {
      const zipread::ArchiveEntry& entry = job.entry;
      if (entry.kind != zipread::EntryKind::kFile) continue;
      NameInProgress(job);
      if (entry.size > zipread::kInMemoryLimit || entry.compressedSize > zipread::kInMemoryLimit) {
        // Large entries are checked against the archive and the free space
        // first, so a huge declared size is refused before anything is written.
        std::string error;
        std::optional<zipread::RawSource> source;
        if (entry.compressedSize > archiveStat_.size) {
          ShowInOrder(WithBytes(
              {kExitBadArchive, "", entry.name + ": compressed size larger than the archive, not extracted"}, job));
        } else if (!EnoughSpace(entry)) {
          ShowInOrder(WithBytes({kExitWriteFailed, "", job.shown + ": not enough disk space, not extracted"}, job));
        } else if (!(source = reader_->Locate(entry, error))) {
          ShowInOrder(WithBytes({kExitBadArchive, "", entry.name + ": " + error + ", not extracted"}, job));
        } else {
          SubmitLarge(std::move(job), *source);
        }
        continue;
      }
      std::string error;
      auto raw = ReadSmall(entry, error);
      if (!raw) {
        ShowInOrder({kExitBadArchive, "", entry.name + ": " + error + ", not extracted", entry.size});
        continue;
      }
      std::string parent = job.ParentPath();
      if (parent != batch_.parent || batch_.bytes > kBatchBytes || batch_.jobs.size() >= kBatchEntries) SubmitBatch();
      batch_.parent = parent;
      batch_.bytes += entry.size + entry.compressedSize + job.shown.size() + kJobOverhead;
      batch_.jobs.push_back(std::move(job));
      batch_.raws.push_back(std::move(*raw));
    }
  }

  Outcome MakeDirectory(const Job& job) {
    if (options_.testOnly) return {kExitOk, "  testing: " + job.shown + "/  OK", ""};
    std::vector<std::string> parts = job.Parts();
    int fd = OpenDirectoryBelow(rootFd_.get(), parts, parts.size(), true);
    if (fd < 0) {
      bool link = errno == ELOOP || errno == ENOTDIR;
      unmadeDirectories_.insert(job.entry.index);
      return {link ? kExitIncomplete : kExitWriteFailed, "",
              job.shown + "/: " + (link ? "a link or a file is in the way" : std::strerror(errno)) + ", not made"};
    }
    host::CloseDescriptor(fd);
    directoryBytes_[job.depth] += job.shown.size() + kDirectoryOverhead;
    return {kExitOk, "  creating: " + job.shown + "/", ""};
  }

  Outcome MakeLink(const Job& job) {
    if (options_.testOnly) return {kExitOk, "  testing: " + job.shown + "  OK", ""};
    ParentDirectory parent(rootFd_.get(), rootPath_, job.Parts());
    if (!parent.ok()) return WriteProblem(job, parent.failure(), parent.error());
    TargetFile target(parent, job.Leaf());
    std::string error;
    if (!target.CommitLink(job.linkTarget, MetadataOf(job.entry), error)) return WriteProblem(job, target.failure(), error);
    return {kExitOk, "  linking: " + job.shown + " -> " + job.linkTarget, ""};
  }

  // Directory modes and times last, deepest first, since writing into a
  // directory changes its time and a read-only mode would stop the writing.
  // The directories made are walked again by ranges of depth, deepest range
  // first, each range small enough to hold; one depth too many to hold
  // needs no order within itself.
  void FinishDirectories() {
    for (auto at = directoryBytes_.rbegin(); at != directoryBytes_.rend();) {
      std::size_t deepest = at->first;
      std::size_t shallowest = at->first;
      std::uint64_t bytes = 0;
      for (; at != directoryBytes_.rend() && (bytes == 0 || bytes + at->second <= directoryBudget_); ++at) {
        bytes += at->second;
        shallowest = at->first;
      }
      SetAttributesAtDepths(shallowest, deepest);
    }
  }

  void SetAttributesAtDepths(std::size_t shallowest, std::size_t deepest) {
    std::vector<Job> held;
    auto apply = [&](const Job& job) {
      SetDirectoryAttributes(rootFd_.get(), job.Parts(), DirectoryMetadataOf(job.entry));
    };
    Walk(false, [&](Job& job) {
      if (job.entry.kind != zipread::EntryKind::kDirectory || job.depth < shallowest || job.depth > deepest ||
          unmadeDirectories_.count(job.entry.index)) {
        return;
      }
      if (shallowest == deepest) {
        apply(job);
      } else {
        held.push_back(std::move(job));
      }
    });
    std::stable_sort(held.begin(), held.end(), [](const Job& a, const Job& b) { return a.depth > b.depth; });
    for (const Job& job : held) apply(job);
  }

  const ExtractOptions& options_;
  ConsoleProgress progress_;
  std::uint32_t fileMask_;
  std::unique_ptr<zipread::ArchiveReader> reader_;
  // The target, before the pool: workers a failure leaves running use it
  // until the pool is gone.
  host::UniqueFd rootFd_;
  std::string rootPath_;
  std::unique_ptr<WorkerPool> pool_;
  Batch batch_;                  // small entries being gathered
  std::deque<Pending> pending_;  // batches handed to the workers, in order
  std::uint64_t inFlight_ = 0;
  // The budgets, within a quarter and an eighth of a memory limit.
  const std::uint64_t inFlightBudget_ = host::WithinMemoryLimit(kInFlightBudget, 4);
  const std::uint64_t directoryBudget_ = host::WithinMemoryLimit(kDirectoryBudget, 8);
  host::FileRecord archiveStat_;
  bool overwriteAll_ = options_.overwrite;
  const bool mayGiveOwners_ = host::MayGiveOwners();
  std::unique_ptr<zipread::PathJudge> judge_;  // from FindClashes
  std::map<std::size_t, std::uint64_t> directoryBytes_;  // directories made, by depth
  std::unordered_set<std::uint64_t> unmadeDirectories_;  // entry indexes of directories that failed
  std::uint64_t totalBytes_ = 0;  // of the files to be extracted (CountBytes)
  std::uint64_t writtenBytes_ = 0;  // of those whose data fits in the archive: what the extraction writes
  std::uint64_t doneBytes_ = 0;   // of the files done, refused or skipped
  // Decoded so far of the large entries whose outcomes are not shown yet.
  mutable std::atomic<std::uint64_t> largeBytesDecoded_{0};
  std::string currentName_;       // for the progress line (NameInProgress)
  std::size_t done_ = 0;
  std::size_t identical_ = 0;
  std::size_t failed_ = 0;
  int status_ = kExitOk;
};

}  // namespace

int ExtractArchive(const ExtractOptions& options) { return Extractor(options).Run(); }

}  // namespace zipio
