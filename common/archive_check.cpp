// The archive check before an erase script runs: a test extraction, through
// the extractor's own reading code, of every entry that backs an erase line,
// against the file on disk; and the archive before the run against the
// archive after it.
//
// One thread (the caller's) reads the erase lines' raw entry bytes in script
// order, in blocks of consecutive lines; workers decode each block's entries
// and compare them with the files on disk. Raw bytes in flight stay within a
// budget; decoded data lives only while one entry is compared.
#include "common/archive_check.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/erase_script_lines.h"
#include "host/dos_path.h"
#include "host/no_follow_path.h"
#include "zipread/archive_reader.h"
#include "zipread/entry_decoder.h"
#include "zipread/entry_names.h"

namespace common {

namespace {

using zipread::ArchiveEntry;
using zipread::EntryKind;

// Erase lines in one block, at most, and the raw bytes one block gathers
// before it is handed on.
constexpr std::size_t kBlockLines = 256;
constexpr std::uint64_t kBlockBytes = 4u << 20;
// Raw bytes read ahead of the workers, at most (one block may exceed it).
constexpr std::uint64_t kInFlightBudget = 32u << 20;
constexpr std::size_t kMaxThreads = 16;
// Blocks still read after the first failure, for the next few failures.
constexpr std::size_t kBlocksAfterFirstFailure = 4;

// Failures are shown in this order: those of the whole run, then those of
// the archive (two entries under one name, entries dropped), then those of
// the erase lines in script order.
enum class Stage { kRun, kNameClash, kOldArchive, kScriptLine };

struct FoundFailure {
  Stage stage;
  std::size_t index;
  CheckFailure failure;
  bool operator<(const FoundFailure& other) const {
    return stage != other.stage ? stage < other.stage : index < other.index;
  }
};

// The first kShownFailures failures found by any thread.
class FailureList {
 public:
  FailureList() { kept_.reserve(kShownFailures + 1); }

  void Add(Stage stage, std::size_t index, std::string name, CheckProblem problem) {
    std::lock_guard lock(mutex_);
    kept_.push_back({stage, index, {std::move(name), problem}});
    std::sort(kept_.begin(), kept_.end());
    if (kept_.size() > kShownFailures) kept_.pop_back();
    found_.fetch_add(1);
  }

  std::size_t found() const { return found_.load(); }

  std::vector<CheckFailure> Shown() {
    std::lock_guard lock(mutex_);
    std::vector<CheckFailure> shown;
    for (FoundFailure& found : kept_) shown.push_back(std::move(found.failure));
    return shown;
  }

 private:
  std::mutex mutex_;
  std::vector<FoundFailure> kept_;
  std::atomic<std::size_t> found_{0};
};

// What stops a check before its end.
struct StopSignals {
  const std::atomic<bool>* interrupted = nullptr;
  std::atomic<bool> outOfMemory{false};

  bool Interrupted() const { return interrupted != nullptr && interrupted->load(); }
  bool Stopping() const { return Interrupted() || outOfMemory.load(); }
};

// Equal within DOS precision: an odd number of seconds is stored as the even
// second before or after it.
bool SameDosTime(long long archived, long long actual) {
  const long long difference = archived > actual ? archived - actual : actual - archived;
  return difference == 0 || (difference == 1 && actual % 2 != 0);
}

// True when an archive can record the time: the extended field holds 32-bit
// seconds, the DOS fields 1980 to 2107 (a day short of either end, which
// local time may shift). A time it can't hold (a clock gone wrong) can't be
// compared; size and content then decide alone.
bool ArchiveCanHoldTime(long long mtime) {
  constexpr long long kDay = 24 * 60 * 60;
  constexpr long long kDosFirst = 315532800;   // 1980-01-01 00:00:00 UTC
  constexpr long long kDosLast = 4354819198;   // 2107-12-31 23:59:58 UTC
  const bool fitsExtended = mtime >= INT32_MIN && mtime <= INT32_MAX;
  return fitsExtended || (mtime >= kDosFirst + kDay && mtime <= kDosLast - kDay);
}

std::optional<EntryKind> KindOnDisk(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::kFile;
  if (S_ISLNK(mode)) return EntryKind::kLink;
  if (S_ISDIR(mode)) return EntryKind::kDirectory;
  return std::nullopt;
}

// An archive's entries under the names the extractor restores them as.
class RestoredArchive {
 public:
  explicit RestoredArchive(const std::vector<ArchiveEntry>& entries) : entries_(entries) {
    std::set<std::string> links;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      std::string reason;
      std::optional<std::string> name = zipread::RestoredName(entries[i].name, reason);
      if (!name) {
        refused_.emplace(zipread::AimedAtName(entries[i].name), i);
        continue;
      }
      auto [first, added] = byName_.emplace(*name, i);
      if (!added && !zipread::BothRestored(entries[first->second].kind, entries[i].kind)) {
        clashes_.push_back({first->second, i});
      }
      if (added && entries[i].kind == EntryKind::kLink) links.insert(*name);
    }
    MarkBelowLinks(links);
  }

  // The entry restored under name; null when none is.
  const ArchiveEntry* Find(const std::string& name) const {
    auto found = byName_.find(name);
    return found == byName_.end() ? nullptr : &entries_[found->second];
  }
  // True when an entry aims at name but the extractor refuses its name.
  bool Refuses(const std::string& name) const { return refused_.contains(name); }
  // True when the entry lies below a link of the archive: never written.
  bool BelowLink(const ArchiveEntry& entry) const {
    return belowLink_.contains(static_cast<std::size_t>(&entry - entries_.data()));
  }
  // Pairs of entries (first, later) that come back under one name.
  const std::vector<std::pair<std::size_t, std::size_t>>& clashes() const { return clashes_; }
  const std::vector<ArchiveEntry>& entries() const { return entries_; }

 private:
  void MarkBelowLinks(const std::set<std::string>& links) {
    if (links.empty()) return;
    std::vector<std::pair<const std::string*, std::size_t>> restored;
    for (const auto& [name, index] : byName_) restored.push_back({&name, index});
    const std::vector<const std::string*> above = zipread::LinksAbove(
        restored.size(), [&](std::size_t i) -> const std::string& { return *restored[i].first; }, links);
    for (std::size_t i = 0; i < restored.size(); ++i) {
      if (above[i] != nullptr) belowLink_.insert(restored[i].second);
    }
  }

  const std::vector<ArchiveEntry>& entries_;
  std::unordered_map<std::string, std::size_t> byName_;
  std::unordered_map<std::string, std::size_t> refused_;
  std::set<std::size_t> belowLink_;
  std::vector<std::pair<std::size_t, std::size_t>> clashes_;
};

// One erase line on its way through the check.
struct LineWork {
  std::size_t line = 0;
  const ArchiveEntry* entry = nullptr;  // restored under the line's name; null when none is
  std::vector<std::uint8_t> raw;        // the entry's raw bytes, to decode
  bool decoded = false;                 // decoded already, streaming, by the reading thread
  bool decodes = false;                 // ... and its size and CRC came out as declared
};

struct Block {
  std::vector<LineWork> lines;
  std::uint64_t bytes = 0;
};

// The blocks between the reading thread and the workers.
class BlockQueue {
 public:
  explicit BlockQueue(const StopSignals& stop) : stop_(stop) {}

  // Queues a block once it fits the budget (at once when nothing is in
  // flight). Waits in short steps: an interrupt comes with no notice.
  void Push(std::unique_ptr<Block> block) {
    std::unique_lock lock(mutex_);
    while (inFlight_ > 0 && inFlight_ + block->bytes > kInFlightBudget && !stop_.Stopping()) {
      changed_.wait_for(lock, std::chrono::milliseconds(20));
    }
    inFlight_ += block->bytes;
    blocks_.push_back(std::move(block));
    changed_.notify_all();
  }

  // The next block; null once the queue is closed and empty.
  std::unique_ptr<Block> Pop() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return closed_ || !blocks_.empty(); });
    if (blocks_.empty()) return nullptr;
    std::unique_ptr<Block> block = std::move(blocks_.front());
    blocks_.pop_front();
    return block;
  }

  void Done(const Block& block) {
    std::lock_guard lock(mutex_);
    inFlight_ -= block.bytes;
    changed_.notify_all();
  }

  void Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }

 private:
  const StopSignals& stop_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::unique_ptr<Block>> blocks_;
  std::uint64_t inFlight_ = 0;
  bool closed_ = false;
};

struct FileCloser {
  int fd;
  ~FileCloser() { close(fd); }
};

// CRC-32 of what the descriptor reads to its end; nullopt on a read error.
std::optional<std::uint32_t> ContentCrc(int fd, std::vector<char>& buffer) {
  std::uint32_t crc = 0;
  for (;;) {
    const ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n == 0) return crc;
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    crc = libdeflate_crc32(crc, buffer.data(), static_cast<size_t>(n));
  }
}

// What one worker keeps from line to line.
struct WorkerScratch {
  host::NoFollowResolver resolver;
  std::vector<char> readBuffer;
  std::vector<std::uint8_t> decoded;
};

// Everything the check of the erase lines shares, read-only, between threads
// (but the failure list and the stop signals).
class LineChecker {
 public:
  LineChecker(const std::vector<std::string>& dosPaths, std::string prefix, std::string topSlash,
              const RestoredArchive& archive, FailureList& failures, StopSignals& stop)
      : dosPaths_(dosPaths), prefix_(std::move(prefix)), topSlash_(std::move(topSlash)), archive_(archive),
        failures_(failures), stop_(stop) {}

  // The name the line's file has in the archive, relative to the subdirectory.
  std::optional<std::string> ArchiveName(std::size_t line) const {
    const std::string& dosPath = dosPaths_[line];
    if (!dosPath.starts_with(prefix_)) return std::nullopt;
    std::string name = dosPath.substr(prefix_.size());
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
  }

  void CheckBlock(Block& block, WorkerScratch& scratch) const {
    for (LineWork& work : block.lines) {
      if (stop_.Stopping()) return;
      if (std::optional<CheckProblem> problem = Check(work, scratch)) {
        failures_.Add(Stage::kScriptLine, work.line, dosPaths_[work.line], *problem);
      }
      work.raw = {};
    }
  }

 private:
  std::optional<CheckProblem> Check(const LineWork& work, WorkerScratch& scratch) const {
    const std::optional<std::string> name = ArchiveName(work.line);
    // The file the interpreter will erase: the same lookup, case ignored,
    // then component by component without following a link, so no file
    // behind a link is ever taken for the tree's.
    const std::optional<std::string> hostPath = host::ToHostPath(dosPaths_[work.line]);
    if (!name || !hostPath || !hostPath->starts_with(topSlash_)) return CheckProblem::kOutsideOrBehindLink;
    // Found under another case: that file is erased, the archived one comes back.
    if (hostPath->compare(topSlash_.size(), std::string::npos, *name) != 0) return CheckProblem::kChangedSincePacked;
    std::optional<host::NoFollowResolver::Parent> parent = scratch.resolver.OpenParent(*hostPath);
    if (!parent && errno == ENOTDIR) return CheckProblem::kOutsideOrBehindLink;
    struct stat status {};
    if (!parent || fstatat(parent->directoryFd, parent->name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) return std::nullopt;  // gone: nothing to erase
      return CheckProblem::kUnreadable;
    }
    if (work.entry == nullptr) {
      return archive_.Refuses(*name) ? CheckProblem::kNameRefused : CheckProblem::kNotInArchive;
    }
    if (archive_.BelowLink(*work.entry)) return CheckProblem::kNameRefused;
    if (KindOnDisk(status.st_mode) != work.entry->kind) return CheckProblem::kNameChangedKind;
    if (!Decodes(work, scratch)) return CheckProblem::kDataDoesNotDecode;
    return CompareWithDisk(*parent, status, *work.entry, scratch);
  }

  static bool Decodes(const LineWork& work, WorkerScratch& scratch) {
    if (work.decoded) return work.decodes;
    if (!zipread::WhyNotDecodable(*work.entry).empty()) return false;
    std::string error;
    const bool decodes = zipread::DecodeInMemory(*work.entry, work.raw, scratch.decoded, error);
    scratch.decoded.clear();
    return decodes;
  }

  // The file or link on disk against its archived copy, whose decoded data
  // matched the CRC of its header: size, time and that CRC. A link is
  // compared by its target, which is what the archive holds for it.
  static std::optional<CheckProblem> CompareWithDisk(const host::NoFollowResolver::Parent& parent,
                                                     const struct stat& status, const ArchiveEntry& archived,
                                                     WorkerScratch& scratch) {
    const long long mtime = status.st_mtime;
    if (ArchiveCanHoldTime(mtime) && !SameDosTime(archived.mtime, mtime)) {
      return mtime < archived.mtime ? CheckProblem::kOlderThanArchived : CheckProblem::kChangedSincePacked;
    }
    if (static_cast<std::uint64_t>(status.st_size) != archived.size) return CheckProblem::kChangedSincePacked;
    std::optional<std::uint32_t> crc = DiskCrc(parent, status, scratch);
    if (!crc) return CheckProblem::kUnreadable;
    if (*crc != archived.crc) return CheckProblem::kChangedSincePacked;
    return std::nullopt;
  }

  // CRC-32 of the link's target or the file's content; nullopt when it can't
  // be read or is no longer the file looked at.
  static std::optional<std::uint32_t> DiskCrc(const host::NoFollowResolver::Parent& parent, const struct stat& status,
                                              WorkerScratch& scratch) {
    if (S_ISLNK(status.st_mode)) {
      std::string target(static_cast<size_t>(status.st_size), '\0');
      if (readlinkat(parent.directoryFd, parent.name.c_str(), target.data(), target.size()) != status.st_size) {
        return std::nullopt;
      }
      return static_cast<std::uint32_t>(libdeflate_crc32(0, target.data(), target.size()));
    }
    const int fd = openat(parent.directoryFd, parent.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    FileCloser closer{fd};
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || opened.st_ino != status.st_ino || opened.st_dev != status.st_dev) {
      return std::nullopt;
    }
    if (scratch.readBuffer.empty()) scratch.readBuffer.resize(1 << 18);
    return ContentCrc(fd, scratch.readBuffer);
  }

  const std::vector<std::string>& dosPaths_;
  const std::string prefix_;    // the subdirectory's DOS path and "\\"
  const std::string topSlash_;  // its host path and "/"
  const RestoredArchive& archive_;
  FailureList& failures_;
  StopSignals& stop_;
};

// The reading thread's side: gathers blocks of erase lines with their raw
// entry bytes and hands them to the workers (or checks them itself when it
// has none).
class TestExtraction {
 public:
  TestExtraction(zipread::ArchiveReader& reader, const RestoredArchive& archive, const LineChecker& checker,
                 std::size_t lineCount, FailureList& failures, StopSignals& stop)
      : reader_(reader), archive_(archive), checker_(checker), lineCount_(lineCount), failures_(failures),
        stop_(stop), queue_(stop) {}

  void Run() {
    std::vector<std::jthread> workers;
    {
      const QueueCloser closer{queue_};  // before the workers are joined
      StartWorkers(workers);
      WorkerScratch scratch;  // this thread's, when it has no workers
      for (std::size_t begin = 0, blocks = 0; begin < lineCount_ && !Enough(blocks); ++blocks) {
        std::unique_ptr<Block> block = ReadBlock(begin);
        if (workers.empty()) {
          checker_.CheckBlock(*block, scratch);
        } else {
          queue_.Push(std::move(block));
        }
      }
    }
  }

 private:
  struct QueueCloser {
    BlockQueue& queue;
    ~QueueCloser() { queue.Close(); }
  };

  // As many workers as the machine has cores beside this thread, or as can
  // be started: none at all leaves the work to this thread.
  void StartWorkers(std::vector<std::jthread>& workers) {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t wanted = std::min(cores, kMaxThreads) - 1;
    const std::size_t blocks = (lineCount_ + kBlockLines - 1) / kBlockLines;
    try {
      workers.reserve(wanted);
      while (workers.size() < std::min(wanted, blocks)) workers.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
  }

  void Work() {
    WorkerScratch scratch;
    while (std::unique_ptr<Block> block = queue_.Pop()) {
      try {
        if (!stop_.Stopping()) checker_.CheckBlock(*block, scratch);
      } catch (const std::bad_alloc&) {
        stop_.outOfMemory = true;
      }
      queue_.Done(*block);
    }
  }

  // True when the check should read no more blocks: stopped, the failures
  // to show are found, or a few blocks have passed since the first one.
  bool Enough(std::size_t blocks) {
    if (stop_.Stopping() || failures_.found() >= kShownFailures) return true;
    if (failures_.found() > 0 && !blocksAtFirstFailure_) blocksAtFirstFailure_ = blocks;
    return blocksAtFirstFailure_ && blocks >= *blocksAtFirstFailure_ + kBlocksAfterFirstFailure;
  }

  // The lines from begin on, up to a block's worth; advances begin.
  std::unique_ptr<Block> ReadBlock(std::size_t& begin) {
    auto block = std::make_unique<Block>();
    for (; begin < lineCount_ && block->lines.size() < kBlockLines && block->bytes < kBlockBytes; ++begin) {
      if (stop_.Stopping()) break;
      LineWork work;
      work.line = begin;
      if (std::optional<std::string> name = checker_.ArchiveName(begin)) work.entry = archive_.Find(*name);
      if (work.entry != nullptr && NeedsDecoding(*work.entry)) Read(work);
      block->bytes += work.raw.size();
      block->lines.push_back(std::move(work));
    }
    return block;
  }

  bool NeedsDecoding(const ArchiveEntry& entry) const {
    return entry.kind != EntryKind::kDirectory && !archive_.BelowLink(entry) && zipread::WhyNotDecodable(entry).empty();
  }

  // Small entries: their raw bytes, for a worker to decode. Large ones are
  // decoded here, piece by piece, as only this thread may read the archive.
  void Read(LineWork& work) {
    const ArchiveEntry& entry = *work.entry;
    std::string error;
    if (entry.size <= zipread::kInMemoryLimit && entry.compressedSize <= zipread::kInMemoryLimit) {
      if (!reader_.ReadAllRaw(entry, work.raw, error)) work.decoded = true;  // unreadable: does not decode
      return;
    }
    work.decoded = true;
    work.decodes = zipread::DecodeStreaming(reader_, entry, [&](const std::uint8_t*, std::size_t) {
      return !stop_.Stopping();
    }, error);
  }

  zipread::ArchiveReader& reader_;
  const RestoredArchive& archive_;
  const LineChecker& checker_;
  const std::size_t lineCount_;
  FailureList& failures_;
  StopSignals& stop_;
  BlockQueue queue_;
  std::optional<std::size_t> blocksAtFirstFailure_;
};

// Every entry the archive held before the run must come back from the new
// one: the same kind, and a file or link with the same content or replaced
// by a newer one. Only the directories are compared: the old archive's data
// was checked when it was made.
// True when the entry's file was changed after the other's, to the finest
// step either archive recorded.
bool IsLater(const ArchiveEntry& entry, const ArchiveEntry& other) {
  return std::pair(entry.mtime, entry.mtimeNanos) > std::pair(other.mtime, other.mtimeNanos);
}

void CompareWithOldArchive(const RestoredArchive& before, const RestoredArchive& after, FailureList& failures) {
  for (std::size_t i = 0; i < before.entries().size(); ++i) {
    const ArchiveEntry& old = before.entries()[i];
    std::string reason;
    const std::optional<std::string> name = zipread::RestoredName(old.name, reason);
    if (!name || before.Find(*name) != &old) continue;  // never restored: the extractor refuses it or a namesake
    const ArchiveEntry* kept = after.Find(*name);
    std::optional<CheckProblem> problem;
    if (kept == nullptr) {
      problem = CheckProblem::kDroppedEntry;
    } else if (kept->kind != old.kind) {
      problem = CheckProblem::kNameChangedKind;
    } else if (old.kind != EntryKind::kDirectory && (kept->size != old.size || kept->crc != old.crc) &&
               !IsLater(*kept, old)) {
      problem = CheckProblem::kDroppedEntry;
    }
    if (problem) failures.Add(Stage::kOldArchive, i, *name, *problem);
  }
}

void ReportNameClashes(const RestoredArchive& archive, FailureList& failures) {
  for (const auto& [first, later] : archive.clashes()) {
    failures.Add(Stage::kNameClash, later, archive.entries()[first].name + " and " + archive.entries()[later].name,
                 CheckProblem::kNameRefused);
  }
}

std::unique_ptr<zipread::ArchiveReader> OpenArchive(const std::string& hostPath, FailureList& failures) {
  std::string error;
  std::unique_ptr<zipread::ArchiveReader> reader = zipread::ArchiveReader::Open(hostPath, true, error);
  if (!reader) failures.Add(Stage::kRun, 0, hostPath, CheckProblem::kUnreadable);
  return reader;
}

void RunCheck(const CheckRequest& request, FailureList& failures, StopSignals& stop) {
  std::optional<std::string> text = ReadRegularFile(request.scriptHostPath);
  std::optional<EraseScriptLines> script = text ? ParseEraseScript(*text) : std::nullopt;
  if (!script) return failures.Add(Stage::kRun, 0, request.scriptHostPath, CheckProblem::kUnreadable);
  text.reset();
  std::optional<std::string> top = host::ToHostPath(request.subdirectoryDosPath);
  if (!top) return failures.Add(Stage::kRun, 0, request.subdirectoryDosPath, CheckProblem::kUnreadable);

  std::unique_ptr<zipread::ArchiveReader> reader = OpenArchive(request.archiveHostPath, failures);
  if (!reader) return;
  const RestoredArchive archive(reader->entries());
  ReportNameClashes(archive, failures);
  if (!request.oldArchiveHostPath.empty()) {
    std::unique_ptr<zipread::ArchiveReader> oldReader = OpenArchive(request.oldArchiveHostPath, failures);
    if (!oldReader) return;
    CompareWithOldArchive(RestoredArchive(oldReader->entries()), archive, failures);
  }

  std::string prefix = request.subdirectoryDosPath;
  if (!prefix.ends_with('\\')) prefix += '\\';
  const LineChecker checker(script->fileDosPaths, prefix, *top + "/", archive, failures, stop);
  TestExtraction(*reader, archive, checker, script->fileDosPaths.size(), failures, stop).Run();
}

}  // namespace

std::string_view ProblemText(CheckProblem problem) {
  switch (problem) {
    case CheckProblem::kNotInArchive: return "not in the archive";
    case CheckProblem::kChangedSincePacked: return "changed since packed";
    case CheckProblem::kOlderThanArchived: return "older than the archived copy";
    case CheckProblem::kNameChangedKind: return "name changed kind";
    case CheckProblem::kDataDoesNotDecode: return "data does not decode";
    case CheckProblem::kNameRefused: return "name the extractor refuses";
    case CheckProblem::kDroppedEntry: return "dropped from the archive";
    case CheckProblem::kOutsideOrBehindLink: return "outside the subdirectory or behind a link";
    case CheckProblem::kUnreadable: return "can't be read";
    case CheckProblem::kOutOfMemory: return "memory ran short";
    case CheckProblem::kInterrupted: return "interrupted";
  }
  return "";
}

ArchiveCheck CheckArchive(const CheckRequest& request) {
  ArchiveCheck check;
  // Before any file is looked at, from the clock change times are stamped with.
  clock_gettime(CLOCK_REALTIME_COARSE, &check.started);
  FailureList failures;
  StopSignals stop;
  stop.interrupted = request.interrupted;
  try {
    if (!stop.Interrupted()) RunCheck(request, failures, stop);
  } catch (const std::bad_alloc&) {
    stop.outOfMemory = true;
  }
  try {
    if (stop.outOfMemory) failures.Add(Stage::kRun, 0, request.subdirectoryDosPath, CheckProblem::kOutOfMemory);
    if (stop.Interrupted()) failures.Add(Stage::kRun, 0, request.subdirectoryDosPath, CheckProblem::kInterrupted);
    check.failures = failures.Shown();
    if (!check.failures.empty()) {
      check.reason = check.failures.front().name + ": " + std::string(ProblemText(check.failures.front().problem));
    }
  } catch (const std::bad_alloc&) {
    check.failures.clear();
    check.reason.clear();
  }
  check.passed = check.failures.empty() && !stop.Stopping() && failures.found() == 0;
  return check;
}

}  // namespace common
