// The archive check before an erase script runs: a test extraction, through
// the extractor's own reading code, of every entry that backs an erase line,
// against the file on disk; and the archive before the run against the
// archive after it.
//
// Memory stays bounded whatever the number of lines and entries: the script
// is read as a stream, and of each erase line only the hash of its name and
// the place of its line are held (16 bytes a line, then 8 more). One thread
// (the caller's) walks the archive in its own order, so its data is read
// front to back; an entry whose name hash some lines share is matched with
// them exactly, by their lines read again, and its raw bytes go with them in
// blocks to workers, which decode the entries and compare them with the
// files on disk. The lines no entry matched follow in script order. Blocks
// in flight (raw bytes, names, records) stay within a budget, a share of the
// memory limit when there is one; decoded data lives only while one entry is
// compared.
#include "common/archive_check.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "erase_format/erase_proof.h"
#include "erase_format/erase_script_format.h"
#include "host/change_time.h"
#include "host/entry_at.h"
#include "host/name_lookup.h"
#include "host/progress_line.h"
#include "host/thousands.h"
#include "host/thread_room.h"
#include "host/tree_path.h"
#include "host/unique_fd.h"
#include "host/unkept_metadata.h"
#include "zipread/archive_reader.h"
#include "zipread/entry_decoder.h"
#include "zipread/entry_names.h"
#include "zipread/entry_ranges.h"
#include "zipread/path_judge.h"

namespace common {

namespace {

using zipread::ArchiveEntry;
using zipread::EntryKind;

host::FileIdentity IdentityOf(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// Erase lines in one block, at most, and the raw bytes one block gathers
// before it is handed on.
constexpr std::size_t kBlockLines = 256;
constexpr std::uint64_t kBlockBytes = 4u << 20;
// What is read ahead of the workers, at most (one block may exceed it).
constexpr std::uint64_t kInFlightBudget = 32u << 20;
constexpr std::size_t kMaxThreads = 16;
// The buffer a worker reads a file on disk through.
constexpr std::size_t kReadBufferBytes = 256u << 10;
// Names of an archive held at once while two archives are compared.
constexpr std::uint64_t kNamesPerShare = 256u << 10;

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

  void Add(Stage stage, std::size_t index, std::string name, CheckProblem problem, std::string detail = "") {
    std::lock_guard lock(mutex_);
    kept_.push_back({stage, index, {std::move(name), problem, std::move(detail)}});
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

// One erase line on its way through the check.
struct LineWork {
  std::size_t line = 0;
  std::string dosPath;
  std::optional<ArchiveEntry> entry;  // restored under the line's name; none when no entry is
  bool belowLink = false;             // ... but below a link of the archive: never written
  bool refused = false;               // no entry: one aims at the name, but the extractor refuses it
  std::vector<std::uint8_t> raw;      // a small entry's raw bytes, to decode
  std::optional<zipread::RawSource> source;  // a large entry's, read by the worker that decodes it
  bool unreadable = false;            // its raw bytes could not be read: it does not decode
};

struct Block {
  std::vector<LineWork> lines;
  std::uint64_t bytes = 0;  // what its lines hold: raw bytes, names and the records themselves
};

// What one line takes in a block, so that a flood of small files, quick to
// read but slow to compare, is held back by the budget as large ones are.
std::uint64_t HeldBytes(const LineWork& work) {
  return sizeof(LineWork) + sizeof(ArchiveEntry) + work.dosPath.capacity() + work.raw.capacity() +
         (work.entry ? work.entry->name.capacity() : 0);
}

// The blocks between the reading thread and the workers.
class BlockQueue {
 public:
  BlockQueue(const StopSignals& stop, std::uint64_t budget) : stop_(stop), budget_(budget) {}

  // Queues a block once it fits the budget (at once when nothing is in
  // flight). Waits in short steps: an interrupt comes with no notice.
  void Push(std::unique_ptr<Block> block) {
    std::unique_lock lock(mutex_);
    while (inFlight_ > 0 && inFlight_ + block->bytes > budget_ && !stop_.Stopping()) {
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
  const std::uint64_t budget_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::unique_ptr<Block>> blocks_;
  std::uint64_t inFlight_ = 0;
  bool closed_ = false;
};

// What the check learns of the space a restore needs: each name comes back
// as a file of its own, while the erase frees a file's blocks only once the
// last of its names is gone.
class SpaceTally {
 public:
  void Add(const struct stat& status) {
    if (!S_ISREG(status.st_mode)) return;
    const std::uint64_t bytes = static_cast<std::uint64_t>(status.st_blocks) * 512;
    restore_ += bytes;
    if (status.st_nlink <= 1) {
      freed_ += bytes;
      return;
    }
    std::lock_guard lock(mutex_);
    named_.push_back({IdentityOf(status), static_cast<std::uint64_t>(status.st_nlink), bytes});
  }

  std::uint64_t restoreBytes() const { return restore_.load(); }

  // The blocks of files all of whose names the erase takes.
  std::uint64_t FreedBytes() {
    std::lock_guard lock(mutex_);
    std::sort(named_.begin(), named_.end(), [](const Named& a, const Named& b) {
      return std::pair(a.identity.device, a.identity.inode) < std::pair(b.identity.device, b.identity.inode);
    });
    std::uint64_t freed = freed_.load();
    for (std::size_t begin = 0; begin < named_.size();) {
      std::size_t end = begin + 1;
      while (end < named_.size() && named_[end].identity == named_[begin].identity) ++end;
      if (end - begin >= named_[begin].links) freed += named_[begin].bytes;
      begin = end;
    }
    return freed;
  }

 private:
  struct Named {
    host::FileIdentity identity;
    std::uint64_t links;
    std::uint64_t bytes;
  };
  std::atomic<std::uint64_t> restore_{0};
  std::atomic<std::uint64_t> freed_{0};
  std::mutex mutex_;
  std::vector<Named> named_;
};

// What the archive does not keep of the files proven, which the erase
// takes: each thread counts its own, added up here when it is done.
class UnkeptOfProven {
 public:
  void Merge(const host::UnkeptTally& counted) {
    std::lock_guard lock(mutex_);
    tally_.Add(counted);
  }
  std::string Notice() {
    std::lock_guard lock(mutex_);
    return tally_.Notice();
  }

 private:
  std::mutex mutex_;
  host::UnkeptTally tally_;
};

// How far the check is: the bytes of the entries done, added by whichever
// thread did them, shown by the caller's thread when its throttle says so.
class ProgressMeter {
 public:
  explicit ProgressMeter(const CheckRequest& request) : report_(request.progress) {}
  // The total, from the archive's entry list; the line shows from here on.
  void Start(zipread::ArchiveReader& reader) {
    if (!report_) return;
    reader.ForEachEntry([&](const ArchiveEntry& entry) {
      if (entry.kind != EntryKind::kDirectory) total_ += entry.size;
      return true;
    });
    started_ = true;
    Tick();
  }
  // Any thread.
  void Add(std::uint64_t bytes) {
    if (started_) done_.fetch_add(bytes, std::memory_order_relaxed);
  }
  // The caller's thread only. Once started, the final tick is always given.
  void Tick(bool final = false) {
    if (started_ && throttle_.Due(final)) report_(done_.load(std::memory_order_relaxed), total_, final);
  }

 private:
  const std::function<void(std::uint64_t, std::uint64_t, bool)>& report_;
  bool started_ = false;
  std::uint64_t total_ = 0;
  std::atomic<std::uint64_t> done_{0};
  host::ProgressThrottle throttle_;
};

// What the lines' checks share: where the names are looked up, what they
// proved, how far they are, and what stops them.
struct CheckShared {
  int subdirectoryFd;
  erase_format::ProofWriter& proof;
  SpaceTally& space;
  UnkeptOfProven& unkept;
  ProgressMeter& progress;
  FailureList& failures;
  StopSignals& stop;
};

// What one worker keeps from line to line.
struct WorkerScratch {
  explicit WorkerScratch(const CheckShared& shared)
      : resolver(shared.subdirectoryFd, [&proof = shared.proof](const host::FileIdentity& parent,
                                                                std::string_view name, const host::FileIdentity& identity) {
          return proof.NoteDirectory(parent, name, identity);
        }) {}
  host::TreeResolver resolver;
  std::vector<std::uint8_t> readBuffer;
  std::vector<std::uint8_t> decoded;
  host::UnkeptTally unkept;  // of the files this thread proved
};

// The path below the subdirectory that an erase line's DOS path names, as
// the archive's names have it.
class LineNames {
 public:
  explicit LineNames(std::string subdirectoryDosPath) : subdirectoryDosPath_(std::move(subdirectoryDosPath)) {}

  std::optional<std::string> ArchiveName(const std::string& dosPath) const {
    return erase_format::PathBelow(dosPath, subdirectoryDosPath_);
  }

 private:
  const std::string subdirectoryDosPath_;
};

// An entry's decoded bytes, handed piece by piece to a sink; false when its
// data does not decode to its CRC and size (or the sink stopped it). Before
// its bytes are handed over again from the start, restart is called.
using DecodedBytes = std::function<bool(const zipread::ByteSink& sink, const std::function<void()>& restart)>;

// The file's bytes against the decoded ones, piece by piece as they come.
class ContentComparer {
 public:
  ContentComparer(int fd, std::vector<std::uint8_t>& buffer) : fd_(fd), buffer_(buffer) {}

  bool Take(const std::uint8_t* data, std::size_t length) {
    while (same_ && length > 0) {
      if (buffer_.size() < kReadBufferBytes) buffer_.resize(kReadBufferBytes);
      const std::size_t want = std::min(length, buffer_.size());
      const ssize_t got = pread(fd_, buffer_.data(), want, static_cast<off_t>(offset_));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0 || std::memcmp(buffer_.data(), data, static_cast<std::size_t>(got)) != 0) {
        same_ = false;
        break;
      }
      offset_ += static_cast<std::uint64_t>(got);
      data += got;
      length -= static_cast<std::size_t>(got);
    }
    return same_;
  }

  // True when the file ended where the decoded bytes did.
  bool SameToTheEnd() {
    std::uint8_t byte = 0;
    return same_ && pread(fd_, &byte, 1, static_cast<off_t>(offset_)) == 0;
  }

 private:
  int fd_;
  std::vector<std::uint8_t>& buffer_;
  std::uint64_t offset_ = 0;
  bool same_ = true;
};

bool SameStatus(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mode == b.st_mode && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

erase_format::ProvenFile Proven(const struct stat& status) {
  erase_format::ProvenFile file;
  file.kind = S_ISLNK(status.st_mode) ? erase_format::ProvenKind::kLink : erase_format::ProvenKind::kFile;
  file.mode = status.st_mode;
  file.identity = IdentityOf(status);
  file.size = static_cast<std::uint64_t>(status.st_size);
  file.links = static_cast<std::uint64_t>(status.st_nlink);
  file.modified = status.st_mtim;
  file.changed = status.st_ctim;
  return file;
}

// The check of one erase line against the file on disk; shared, read-only,
// between threads (but for what the shared parts collect).
class LineChecker {
 public:
  LineChecker(const LineNames& names, const CheckShared& shared) : names_(names), shared_(shared) {}

  void CheckBlock(Block& block, WorkerScratch& scratch) const {
    for (LineWork& work : block.lines) {
      if (shared_.stop.Stopping()) return;
      std::uint64_t counted = 0;  // of a large entry, as it is decoded
      CheckLine(work, scratch, [&](const zipread::ByteSink& sink, const std::function<void()>& restart) {
        return work.source ? DecodeLarge(work, sink, restart, counted) : DecodeInMemory(work, scratch, sink);
      });
      // What the decoding did not get to (it stopped, or started again) is done all the same.
      if (work.entry && work.entry->kind != EntryKind::kDirectory && counted < work.entry->size) {
        shared_.progress.Add(work.entry->size - counted);
      }
      work.raw = {};
    }
  }

  // Checks one line whose entry's bytes come from decoded; what it proved
  // goes into the proof, a failure into the list.
  void CheckLine(const LineWork& work, WorkerScratch& scratch, const DecodedBytes& decoded) const {
    struct stat proven {};
    std::uint8_t attributes = 0;
    std::optional<CheckProblem> problem = Check(work, scratch, decoded, proven, attributes);
    erase_format::ProvenFile file;  // nothing there: the erase leaves the name alone
    if (!problem && proven.st_nlink > 0) {
      file = Proven(proven);
      if (file.kind == erase_format::ProvenKind::kFile && work.entry) file.crc = work.entry->crc;
      shared_.space.Add(proven);
      scratch.unkept.Add(host::StatusKinds(proven) | attributes);
    }
    if (!problem && !shared_.proof.Record(work.line, file)) problem = CheckProblem::kUnreadable;
    if (problem) shared_.failures.Add(Stage::kScriptLine, work.line, work.dosPath, *problem, Detail(work, *problem));
  }

 private:
  // An entry that is not decoded at all names its method or encryption.
  static std::string Detail(const LineWork& work, CheckProblem problem) {
    return problem == CheckProblem::kDataDoesNotDecode && work.entry ? zipread::WhyNotDecodable(*work.entry) : "";
  }

  // proven gets the file's status as the check last saw it; left empty
  // (no links) when nothing is there to erase. attributes gets the kinds of
  // extended attributes a regular file has, which the archive does not keep.
  std::optional<CheckProblem> Check(const LineWork& work, WorkerScratch& scratch, const DecodedBytes& decoded,
                                    struct stat& proven, std::uint8_t& attributes) const {
    const std::optional<std::string> name = names_.ArchiveName(work.dosPath);
    if (!name) return CheckProblem::kOutsideOrBehindLink;
    // The file the erase will act on: found from the subdirectory by its
    // exact name, through real directories, as the erase will find it.
    std::optional<host::TreeResolver::Parent> parent = scratch.resolver.OpenParent(*name);
    if (!parent) {
      if (errno == ENOENT) return std::nullopt;  // gone: nothing to erase
      if (errno == ESTALE) return CheckProblem::kChangedSincePacked;
      return errno == ENOTDIR ? CheckProblem::kOutsideOrBehindLink : CheckProblem::kUnreadable;
    }
    struct stat status {};
    if (fstatat(parent->directoryFd, parent->name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) return std::nullopt;
      return CheckProblem::kUnreadable;
    }
    if (!work.entry) return work.refused ? CheckProblem::kNameRefused : CheckProblem::kNotInArchive;
    if (work.belowLink) return CheckProblem::kNameRefused;
    if (KindOnDisk(status.st_mode) != work.entry->kind) return CheckProblem::kNameChangedKind;
    if (!zipread::WhyNotDecodable(*work.entry).empty()) return CheckProblem::kDataDoesNotDecode;
    if (std::optional<CheckProblem> problem = CompareAttributes(status, *work.entry)) return problem;
    if (std::optional<CheckProblem> problem = CompareContent(*parent, status, decoded, scratch, attributes)) {
      return problem;
    }
    proven = status;
    return std::nullopt;
  }

  // A large entry, decoded for this worker through the archive, its pieces
  // side by side on the processors the other large entries being decoded
  // leave (each helper holding a piece); the check stops it early.
  bool DecodeLarge(const LineWork& work, const zipread::ByteSink& sink, const std::function<void()>& restart,
                   std::uint64_t& counted) const {
    struct Decoding {
      std::atomic<std::size_t>& count;
      ~Decoding() { --count; }
    } decoding{decodingLarge_};
    const std::size_t share = std::max<std::size_t>(processors_ / ++decodingLarge_, 1);
    const std::size_t threads = host::ThreadsThatFit(share, kPieceHolding);
    std::string error;
    return zipread::DecodeLarge(*work.source, *work.entry, [&](const std::uint8_t* data, std::size_t length) {
      const std::uint64_t uncounted = std::min<std::uint64_t>(length, work.entry->size - counted);
      shared_.progress.Add(uncounted);
      counted += uncounted;
      return sink(data, length) && !shared_.stop.Stopping();
    }, restart, error, threads > 0 ? threads - 1 : 0);
  }

  static bool DecodeInMemory(const LineWork& work, WorkerScratch& scratch, const zipread::ByteSink& sink) {
    std::string error;
    if (work.unreadable || !zipread::DecodeInMemory(*work.entry, work.raw, scratch.decoded, error)) return false;
    const bool taken = sink(scratch.decoded.data(), scratch.decoded.size());
    scratch.decoded.clear();
    return taken;
  }

  // Time within DOS precision, size, and the permission bits the extractor
  // will give the file back.
  static std::optional<CheckProblem> CompareAttributes(const struct stat& status, const ArchiveEntry& archived) {
    const long long mtime = status.st_mtime;
    if (ArchiveCanHoldTime(mtime) && !SameDosTime(archived.mtime, mtime)) {
      return mtime < archived.mtime ? CheckProblem::kOlderThanArchived : CheckProblem::kChangedSincePacked;
    }
    if (static_cast<std::uint64_t>(status.st_size) != archived.size) return CheckProblem::kChangedSincePacked;
    if (S_ISLNK(status.st_mode)) return std::nullopt;
    if (archived.unixMode == 0) return CheckProblem::kModeNotKept;
    if ((status.st_mode & 07777) != (archived.unixMode & 0777)) return CheckProblem::kModeDiffers;
    return std::nullopt;
  }

  // The decoded bytes against the link's target or the file's content, the
  // file unchanged from the first look to the last.
  static std::optional<CheckProblem> CompareContent(const host::TreeResolver::Parent& parent, const struct stat& status,
                                                    const DecodedBytes& decoded, WorkerScratch& scratch,
                                                    std::uint8_t& attributes) {
    if (S_ISLNK(status.st_mode)) {
      std::string target(static_cast<size_t>(status.st_size), '\0');
      if (readlinkat(parent.directoryFd, parent.name.c_str(), target.data(), target.size()) != status.st_size) {
        return CheckProblem::kUnreadable;
      }
      std::size_t at = 0;
      bool same = true;
      const bool decodes = decoded([&](const std::uint8_t* data, std::size_t length) {
        same = same && at + length <= target.size() && std::memcmp(target.data() + at, data, length) == 0;
        at += length;
        return true;
      }, [&] { same = true, at = 0; });
      if (!decodes) return CheckProblem::kDataDoesNotDecode;
      return same && at == target.size() ? std::nullopt : std::optional(CheckProblem::kChangedSincePacked);
    }
    const host::UniqueFd file(
        openat(parent.directoryFd, parent.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat opened {};
    if (!file.valid() || fstat(file.get(), &opened) != 0) return CheckProblem::kUnreadable;
    if (!SameStatus(opened, status)) return CheckProblem::kChangedSincePacked;
    attributes = host::AttributeKinds(file.get());
    std::optional<ContentComparer> comparer(std::in_place, file.get(), scratch.readBuffer);
    bool same = true;
    const bool decodes = decoded([&](const std::uint8_t* data, std::size_t length) {
      same = comparer->Take(data, length);
      return true;  // decoded to its end, so that its CRC is checked too
    }, [&] { comparer.emplace(file.get(), scratch.readBuffer), same = true; });
    if (!decodes) return CheckProblem::kDataDoesNotDecode;
    struct stat after {};
    if (!same || !comparer->SameToTheEnd() || fstat(file.get(), &after) != 0 || !SameStatus(after, status)) {
      return CheckProblem::kChangedSincePacked;
    }
    return std::nullopt;
  }

  // What a thread inflating a piece holds: the piece, raw and decoded.
  static constexpr std::uint64_t kPieceHolding = 2 * zipread::kInMemoryLimit;

  const LineNames& names_;
  const CheckShared& shared_;
  const std::size_t processors_ = std::min<std::size_t>(host::UsableProcessors(), kMaxThreads);
  mutable std::atomic<std::size_t> decodingLarge_{0};  // large entries being decoded now
};

// The hash a line is found by: of its archive name with ASCII letters in
// small, so that an entry whose name differs only in case finds it too.
std::uint64_t LineHash(const std::string& name) { return zipread::HashPath(host::LowerAsciiText(name)); }

// What is held of the erase script: for each erase line the offset of its
// line, and the lines ordered by the hash of their archive names (LineHash).
struct ScriptIndex {
  struct Keyed {
    std::uint64_t hash;
    std::size_t line;
    bool operator<(const Keyed& other) const { return hash < other.hash; }
  };
  std::vector<std::uint64_t> offsets;  // by line
  std::vector<Keyed> byHash;

  // The lines whose names have hash.
  std::pair<std::vector<Keyed>::const_iterator, std::vector<Keyed>::const_iterator> WithHash(std::uint64_t hash) const {
    return std::equal_range(byHash.begin(), byHash.end(), Keyed{hash, 0});
  }
};

// Reads the erase script through; a line naming no file below the
// subdirectory fails here. False when the script can't be read or breaks
// the rules.
bool IndexScript(erase_format::EraseScriptReader& script, const LineNames& names, ScriptIndex& index, FailureList& failures,
                 const StopSignals& stop) {
  std::uint64_t offset = 0;
  while (std::optional<std::string> dosPath = script.Next(offset)) {
    if (stop.Stopping()) return true;
    const std::size_t line = index.offsets.size();
    index.offsets.push_back(offset);
    if (std::optional<std::string> name = names.ArchiveName(*dosPath)) {
      index.byHash.push_back({LineHash(*name), line});
    } else {
      failures.Add(Stage::kScriptLine, line, *dosPath, CheckProblem::kOutsideOrBehindLink);
    }
  }
  if (!script.complete()) return false;
  index.offsets.shrink_to_fit();
  index.byHash.shrink_to_fit();
  std::sort(index.byHash.begin(), index.byHash.end());
  return true;
}

// The extractor's path for an entry; nullopt when it refuses the name.
std::optional<std::string> RestoredPath(const ArchiveEntry& entry) {
  std::string reason;
  return zipread::RestoredName(entry.name, reason);
}

// The reading thread's side: walks the archive, gathers blocks of erase
// lines with their entries' raw bytes and hands them to the workers (or
// checks them itself when it has none); then the lines no entry matched.
class TestExtraction {
 public:
  TestExtraction(zipread::ArchiveReader& reader, zipread::PathJudge& judge, const erase_format::EraseScriptReader& script,
                 const ScriptIndex& index, const LineNames& names, const CheckShared& shared)
      : reader_(reader), judge_(judge), script_(script), index_(index), names_(names), shared_(shared),
        checker_(names, shared), failures_(shared.failures), stop_(shared.stop), queue_(stop_, InFlightBudget()),
        scratch_(shared), matched_(index.offsets.size(), false) {}

  void Run() {
    std::vector<std::jthread> workers;
    {
      const QueueCloser closer{queue_};  // before the workers are joined
      StartWorkers(workers);
      noWorkers_ = workers.empty();
      MatchEntries();
      MatchOtherCase();
      std::sort(refusedHashes_.begin(), refusedHashes_.end());
      CheckUnmatchedLines();
      Hand();
    }
    shared_.unkept.Merge(scratch_.unkept);
  }

 private:
  struct QueueCloser {
    BlockQueue& queue;
    ~QueueCloser() { queue.Close(); }
  };

  // Under a memory limit, the blocks in flight take at most a quarter of it.
  static std::uint64_t InFlightBudget() { return host::WithinMemoryLimit(kInFlightBudget, 4); }

  // As many workers as this process has processors (this thread, which
  // reads the archive, mostly waits for them while the budget is full), as
  // fit its memory limit (each holds, beside its blocks, a read buffer and
  // one entry decoded in memory), and as can be started: none at all leaves
  // the work to this thread.
  void StartWorkers(std::vector<std::jthread>& workers) {
    const std::size_t processors = std::min<std::size_t>(host::UsableProcessors(), kMaxThreads);
    const std::size_t blocks = (index_.offsets.size() + kBlockLines - 1) / kBlockLines;
    const std::size_t wanted = host::ThreadsThatFit(std::min(processors, blocks),
                                                    kReadBufferBytes + zipread::kInMemoryLimit);
    try {
      workers.reserve(wanted);
      while (workers.size() < wanted) workers.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
  }

  void Work() {
    WorkerScratch scratch(shared_);
    while (std::unique_ptr<Block> block = queue_.Pop()) {
      try {
        if (!stop_.Stopping()) checker_.CheckBlock(*block, scratch);
      } catch (const std::bad_alloc&) {
        stop_.outOfMemory = true;
      }
      queue_.Done(*block);
    }
    shared_.unkept.Merge(scratch.unkept);
  }

  // Each entry that comes back under a path, with the erase lines naming
  // that very path; entries refused or named twice are noted.
  void MatchEntries() {
    judge_.StartWalk();
    reader_.ForEachEntry([&](const ArchiveEntry& entry) {
      if (stop_.Stopping()) return false;
      shared_.progress.Tick();
      std::optional<std::string> path = RestoredPath(entry);
      if (!path) {
        refusedHashes_.push_back(zipread::HashPath(zipread::AimedAtName(entry.name)));
        CountUnchecked(entry);
        return true;
      }
      std::string other;
      const zipread::PathJudge::Verdict verdict = judge_.Judge(entry, *path, other);
      if (verdict == zipread::PathJudge::Verdict::kDuplicate) {
        failures_.Add(Stage::kNameClash, entry.index, other + " and " + entry.name, CheckProblem::kNameRefused);
      }
      if (verdict == zipread::PathJudge::Verdict::kTake || verdict == zipread::PathJudge::Verdict::kBelowLink) {
        if (MatchLines(entry, *path, verdict == zipread::PathJudge::Verdict::kBelowLink)) return true;
      }
      CountUnchecked(entry);
      return true;
    });
  }

  // The lines no entry comes back under exactly, whose names an entry that
  // no line names exactly has in another case: the DOS view takes them for
  // one name, and the update keeps the archive's spelling. Each line is
  // checked against the first such entry in byte order; an entry that more
  // than one line would take is left to none, since it brings back one file.
  void MatchOtherCase() {
    if (caseCandidates_.empty() || stop_.Stopping()) return;
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> linesOf;  // entry index -> lines
    for (const auto& [line, candidate] : caseCandidates_) {
      if (!matched_[line]) linesOf[candidate.entryIndex].push_back(line);
    }
    reader_.ForEachEntry([&](const ArchiveEntry& entry) {
      if (stop_.Stopping()) return false;
      const auto found = linesOf.find(entry.index);
      if (found == linesOf.end()) return true;
      if (found->second.size() != 1) {
        CountUnchecked(entry);
        return true;
      }
      const std::size_t line = found->second.front();
      if (std::optional<std::string> dosPath = script_.NameAt(index_.offsets[line])) {
        TakeLine(entry, line, std::move(*dosPath), false);
      }
      return true;
    });
  }

  // An entry no line is checked against is done as soon as it is passed.
  void CountUnchecked(const ArchiveEntry& entry) {
    if (entry.kind != EntryKind::kDirectory) shared_.progress.Add(entry.size);
  }

  // Checks the lines naming the entry's path; notes those naming it in
  // another case when none names it exactly. True when any line did either.
  bool MatchLines(const ArchiveEntry& entry, const std::string& path, bool belowLink) {
    std::size_t matched = 0;
    std::vector<std::size_t> otherCase;
    auto [begin, end] = index_.WithHash(LineHash(path));
    for (auto at = begin; at != end; ++at) {
      std::optional<std::string> dosPath = script_.NameAt(index_.offsets[at->line]);
      std::optional<std::string> name = dosPath ? names_.ArchiveName(*dosPath) : std::nullopt;
      if (!name) continue;
      if (*name == path) {
        ++matched;
        TakeLine(entry, at->line, std::move(*dosPath), belowLink);
      } else if (host::EqualIgnoringCase(*name, path)) {
        otherCase.push_back(at->line);
      }
    }
    if (matched > 0 || belowLink) return matched > 0;
    for (std::size_t line : otherCase) {
      const auto [candidate, added] = caseCandidates_.try_emplace(line, CaseCandidate{path, entry.index});
      if (!added && path < candidate->second.path) candidate->second = {path, entry.index};
    }
    return !otherCase.empty();
  }

  // Checks one line against the entry that comes back under its name.
  void TakeLine(const ArchiveEntry& entry, std::size_t line, std::string dosPath, bool belowLink) {
    matched_[line] = true;
    LineWork work;
    work.line = line;
    work.dosPath = std::move(dosPath);
    work.entry = entry;
    work.belowLink = belowLink;
    const bool large = IsLarge(entry) && NeedsDecoding(work);
    if (large) {
      Locate(work);
    } else if (NeedsDecoding(work)) {
      ReadRaw(work);
    }
    Add(std::move(work));
    // A large entry in a block of its own: the workers take several at once.
    if (large) Hand();
  }

  // The lines no entry comes back under, in script order.
  void CheckUnmatchedLines() {
    for (std::size_t line = 0; line < matched_.size() && !stop_.Stopping(); ++line) {
      if (matched_[line]) continue;
      LineWork work;
      work.line = line;
      std::optional<std::string> dosPath = script_.NameAt(index_.offsets[line]);
      if (!dosPath) {
        failures_.Add(Stage::kRun, 0, "the erase script", CheckProblem::kUnreadable);
        return;
      }
      work.dosPath = std::move(*dosPath);
      std::optional<std::string> name = names_.ArchiveName(work.dosPath);
      if (!name) continue;  // failed when the script was read
      work.refused = std::binary_search(refusedHashes_.begin(), refusedHashes_.end(), zipread::HashPath(*name));
      Add(std::move(work));
    }
  }

  void Add(LineWork work) {
    block_->bytes += HeldBytes(work);
    block_->lines.push_back(std::move(work));
    if (block_->lines.size() >= kBlockLines || block_->bytes >= kBlockBytes) Hand();
  }

  // Hands the block gathered to the workers, or checks it here.
  void Hand() {
    if (block_->lines.empty()) return;
    if (noWorkers_) {
      checker_.CheckBlock(*block_, scratch_);
      block_ = std::make_unique<Block>();
      return;
    }
    queue_.Push(std::move(block_));
    block_ = std::make_unique<Block>();
  }

  static bool NeedsDecoding(const LineWork& work) {
    return work.entry->kind != EntryKind::kDirectory && !work.belowLink &&
           zipread::WhyNotDecodable(*work.entry).empty();
  }

  static bool IsLarge(const ArchiveEntry& entry) {
    return entry.size > zipread::kInMemoryLimit || entry.compressedSize > zipread::kInMemoryLimit;
  }

  // A small entry's raw bytes, for a worker to decode.
  void ReadRaw(LineWork& work) {
    std::string error;
    if (!reader_.ReadAllRaw(*work.entry, work.raw, error)) work.unreadable = true;
  }

  // Where a large entry's raw bytes are, for the worker that decodes it.
  void Locate(LineWork& work) {
    std::string error;
    work.source = reader_.Locate(*work.entry, error);
    work.unreadable = !work.source;
  }

  zipread::ArchiveReader& reader_;
  zipread::PathJudge& judge_;
  const erase_format::EraseScriptReader& script_;
  const ScriptIndex& index_;
  const LineNames& names_;
  const CheckShared& shared_;
  const LineChecker checker_;
  FailureList& failures_;
  StopSignals& stop_;
  BlockQueue queue_;
  bool noWorkers_ = false;
  std::unique_ptr<Block> block_ = std::make_unique<Block>();
  WorkerScratch scratch_;  // this thread's, when it has no workers
  std::vector<bool> matched_;                // by line: an entry comes back under its name
  std::vector<std::uint64_t> refusedHashes_;  // hashes of the names refused entries aim at
  struct CaseCandidate {
    std::string path;         // of the entry, which differs from the line's name in case alone
    std::uint64_t entryIndex;
  };
  std::unordered_map<std::size_t, CaseCandidate> caseCandidates_;  // by line
};

// What the comparison of two archives needs of an entry of the new one:
// enough to find its bytes and decode it again, without its name.
struct KeptEntry {
  EntryKind kind;
  std::uint16_t flags;
  std::uint16_t method;
  std::uint16_t encryption;
  std::uint32_t crc;
  std::uint32_t centralLength;
  std::uint64_t size;
  std::uint64_t compressedSize;
  std::uint64_t localOffset;
  std::uint64_t centralOffset;
  std::int64_t mtime;
  std::uint32_t mtimeNanos;

  static KeptEntry Of(const ArchiveEntry& entry) {
    return {entry.kind,          entry.flags,       entry.method,      entry.encryption,   entry.crc,
            entry.centralLength, entry.size,        entry.compressedSize, entry.localOffset, entry.centralOffset,
            entry.mtime,         entry.mtimeNanos};
  }

  ArchiveEntry Entry() const {
    ArchiveEntry entry;
    entry.kind = kind;
    entry.flags = flags;
    entry.method = method;
    entry.encryption = encryption;
    entry.crc = crc;
    entry.centralLength = centralLength;
    entry.size = size;
    entry.compressedSize = compressedSize;
    entry.localOffset = localOffset;
    entry.centralOffset = centralOffset;
    return entry;
  }

  // True when this copy's file was changed after the old entry's, to the
  // finest step either archive recorded.
  bool IsLaterThan(const ArchiveEntry& old) const {
    return std::pair(mtime, mtimeNanos) > std::pair(old.mtime, old.mtimeNanos);
  }
};

// True when the entry decodes in full to its declared size and CRC.
bool Decodes(zipread::ArchiveReader& reader, const ArchiveEntry& entry) {
  std::string error;
  if (!zipread::WhyNotDecodable(entry).empty()) return false;
  const std::optional<zipread::RawSource> source = reader.Locate(entry, error);
  return source &&
         zipread::DecodeStreaming(*source, entry, [](const std::uint8_t*, std::size_t) { return true; }, error);
}

// What is wrong with the new archive's entry of an old file or link that
// is not later than it. Kept, it is the old entry's bytes, copied whole.
// Else a file put in its place (one of the same time whose permission bits
// the old entry did not hold, say): both then decode, checked against their
// CRC, to the same size and CRC; an old entry of a method the check does
// not decode needs only the new one to. A copy that lost what its method
// needs (flags, fields) decodes in neither archive as it did.
std::optional<CheckProblem> KeptEntryProblem(zipread::ArchiveReader& before, const ArchiveEntry& old,
                                             zipread::ArchiveReader& after, const KeptEntry& kept) {
  if (kept.size != old.size || kept.crc != old.crc) return CheckProblem::kDroppedEntry;
  const ArchiveEntry copy = kept.Entry();
  if (zipread::CopiedWhole(before, old, after, copy)) return std::nullopt;
  const bool oldDecodable = zipread::WhyNotDecodable(old).empty();
  if (Decodes(after, copy) && (!oldDecodable || Decodes(before, old))) return std::nullopt;
  return CheckProblem::kKeptEntryChanged;
}

// Calls visit for each entry that comes back under a path whose hash falls
// in the share: the first entry of its path.
void ForEachRestored(zipread::ArchiveReader& reader, zipread::PathJudge& judge, std::uint64_t share,
                     std::uint64_t shares, const std::function<void(const ArchiveEntry&, std::string&)>& visit) {
  judge.StartWalk();
  reader.ForEachEntry([&](const ArchiveEntry& entry) {
    std::optional<std::string> path = RestoredPath(entry);
    if (!path || zipread::HashPath(*path) % shares != share) return true;
    std::string other;
    const zipread::PathJudge::Verdict verdict = judge.Judge(entry, *path, other);
    if (verdict == zipread::PathJudge::Verdict::kTake || verdict == zipread::PathJudge::Verdict::kBelowLink) {
      visit(entry, *path);
    }
    return true;
  });
}

// Every entry the archive held before the run must come back from the new
// one: the same kind, and a file or link replaced by a newer one or kept
// (KeptEntryProblem). Directories are compared by kind alone: they carry no
// content. The new archive's names are held a share of them at a time.
void CompareWithOldArchive(zipread::ArchiveReader& before, zipread::ArchiveReader& after,
                           zipread::PathJudge& afterJudge, FailureList& failures, const StopSignals& stop) {
  zipread::PathJudge beforeJudge(before, RestoredPath);
  const std::uint64_t shares = std::max<std::uint64_t>(1, (after.entryCount() + kNamesPerShare - 1) / kNamesPerShare);
  for (std::uint64_t share = 0; share < shares && !stop.Stopping(); ++share) {
    std::unordered_map<std::string, KeptEntry> kept;
    ForEachRestored(after, afterJudge, share, shares, [&](const ArchiveEntry& entry, std::string& path) {
      kept.emplace(std::move(path), KeptEntry::Of(entry));
    });
    ForEachRestored(before, beforeJudge, share, shares, [&](const ArchiveEntry& old, std::string& path) {
      const auto found = kept.find(path);
      std::optional<CheckProblem> problem;
      if (found == kept.end()) {
        problem = CheckProblem::kDroppedEntry;
      } else if (found->second.kind != old.kind) {
        problem = CheckProblem::kNameChangedKind;
      } else if (old.kind != EntryKind::kDirectory && !found->second.IsLaterThan(old)) {
        problem = KeptEntryProblem(before, old, after, found->second);
      }
      if (problem) failures.Add(Stage::kOldArchive, old.index, path, *problem);
    });
  }
}

// Bytes outside the entries of the archive before the run (a self-extractor
// before them, data another tool put between or after them) must all be in
// the new one too: an archiver that rewrote the archive without them lost
// what the user had, though every entry is there.
void CompareBytesOutsideEntries(const zipread::ArchiveReader& before, const zipread::ArchiveReader& after,
                                const std::string& beforeName, FailureList& failures) {
  if (after.unaccountedBytes() >= before.unaccountedBytes()) return;
  failures.Add(Stage::kOldArchive, 0, beforeName, CheckProblem::kDroppedEntry,
               host::Counted(before.unaccountedBytes() - after.unaccountedBytes(), "byte", "bytes") +
                   " outside its entries (a self-extractor before them, data between or after them) are not in the "
                   "new archive");
}

// The archive, whose entries must all be found: one salvaged from its local
// headers may have lost some.
std::unique_ptr<zipread::ArchiveReader> OpenArchive(const std::string& hostPath, FailureList& failures) {
  std::string error;
  std::unique_ptr<zipread::ArchiveReader> reader = zipread::ArchiveReader::Open(hostPath, error);
  if (reader && !reader->salvaged()) return reader;
  failures.Add(Stage::kRun, 0, hostPath, CheckProblem::kUnreadable, reader ? reader->warnings().back() : error);
  return nullptr;
}

// The erase script as read through, and its index; nullopt when it can't be
// read or breaks the rules.
std::optional<erase_format::ScriptSeen> ReadScript(int scriptFd, erase_format::EraseScriptReader& script,
                                                   const LineNames& names, ScriptIndex& index, FailureList& failures,
                                                   const StopSignals& stop) {
  if (!script.OpenDescriptor(scriptFd) || !IndexScript(script, names, index, failures, stop)) return std::nullopt;
  std::optional<erase_format::ScriptSeen> seen = erase_format::ScriptStatus(scriptFd);
  if (!seen || seen->size != script.bytesRead()) return std::nullopt;
  seen->crc = script.crc();
  seen->lines = index.offsets.size();
  return seen;
}

void RunCheck(const CheckRequest& request, ArchiveCheck& check, FailureList& failures, StopSignals& stop,
              ProgressMeter& progress) {
  const LineNames names(request.subdirectoryDosPath);
  erase_format::EraseScriptReader script;
  ScriptIndex index;
  std::optional<erase_format::ScriptSeen> seen = ReadScript(request.scriptFd, script, names, index, failures, stop);
  const std::optional<host::FileStatus> subdirectory = host::StatusOf(request.subdirectoryFd);
  if (!seen || !subdirectory) {
    return failures.Add(Stage::kRun, 0, "the erase script", CheckProblem::kUnreadable);
  }
  std::unique_ptr<zipread::ArchiveReader> reader = OpenArchive(request.archiveHostPath, failures);
  if (!reader) return;
  zipread::PathJudge judge(*reader, RestoredPath);
  if (!request.oldArchiveHostPath.empty()) {
    std::unique_ptr<zipread::ArchiveReader> oldReader = OpenArchive(request.oldArchiveHostPath, failures);
    if (!oldReader) return;
    CompareWithOldArchive(*oldReader, *reader, judge, failures, stop);
    CompareBytesOutsideEntries(*oldReader, *reader, request.oldArchiveHostPath, failures);
  }
  erase_format::ProofWriter proof(request.proofFd, index.offsets.size());
  SpaceTally space;
  UnkeptOfProven unkept;
  progress.Start(*reader);
  const CheckShared shared{request.subdirectoryFd, proof, space, unkept, progress, failures, stop};
  TestExtraction(*reader, judge, script, index, names, shared).Run();
  check.restoreBytes = space.restoreBytes();
  check.freedBytes = space.FreedBytes();
  check.unkeptNotice = unkept.Notice();
  if (!proof.Finish({*seen, check.moment, request.subdirectoryDosPath, subdirectory->identity})) {
    failures.Add(Stage::kRun, 0, "the erase script's proof", CheckProblem::kUnreadable);
  }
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
    case CheckProblem::kKeptEntryChanged: return "not kept whole from the archive before the run";
    case CheckProblem::kOutsideOrBehindLink: return "outside the subdirectory or behind a link";
    case CheckProblem::kUnreadable: return "can't be read";
    case CheckProblem::kOutOfMemory: return "memory ran short";
    case CheckProblem::kInterrupted: return "interrupted";
    case CheckProblem::kModeNotKept: return "the archive keeps no permission bits";
    case CheckProblem::kModeDiffers: return "permission bits differ from the archived copy";
  }
  return "";
}

std::string FailureText(const CheckFailure& failure) {
  return failure.detail.empty() ? std::string(ProblemText(failure.problem)) : failure.detail;
}

ArchiveCheck CheckArchive(const CheckRequest& request) {
  ArchiveCheck check;
  // Before any file is looked at, from the clock the file system stamps
  // change times with.
  check.moment = host::FileSystemNow(request.subdirectoryFd, request.scriptFd);
  FailureList failures;
  StopSignals stop;
  stop.interrupted = request.interrupted;
  ProgressMeter progress(request);
  try {
    if (!stop.Interrupted()) RunCheck(request, check, failures, stop, progress);
  } catch (const std::bad_alloc&) {
    stop.outOfMemory = true;
  }
  try {
    progress.Tick(true);
  } catch (const std::bad_alloc&) {
    stop.outOfMemory = true;
  }
  try {
    if (stop.outOfMemory) failures.Add(Stage::kRun, 0, request.subdirectoryDosPath, CheckProblem::kOutOfMemory);
    if (stop.Interrupted()) failures.Add(Stage::kRun, 0, request.subdirectoryDosPath, CheckProblem::kInterrupted);
    check.failures = failures.Shown();
    if (!check.failures.empty()) {
      check.reason = check.failures.front().name + ": " + FailureText(check.failures.front());
    }
  } catch (const std::bad_alloc&) {
    check.failures.clear();
    check.reason.clear();
  }
  check.passed = check.failures.empty() && !stop.Stopping() && failures.found() == 0;
  return check;
}

}  // namespace common
