// Extraction: plan (names checked, duplicates and links through links
// refused, existing files compared), then decode in parallel, then links,
// then directory attributes.
#include "outside/zip/extractor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <set>

#include "host/dos_search.h"
#include "outside/zip/console_progress.h"
#include "outside/zip/existing_file.h"
#include "outside/zip/exit_status.h"
#include "outside/zip/interrupt_cleanup.h"
#include "outside/zip/new_file_mode.h"
#include "outside/zip/safe_paths.h"
#include "outside/zip/target_file.h"
#include "outside/zip/worker_pool.h"
#include "zipread/archive_reader.h"
#include "zipread/entry_decoder.h"
#include "zipread/entry_names.h"

namespace zipio {

namespace {

constexpr std::uint64_t kInFlightBudget = 64u << 20;

struct Job {
  const zipread::ArchiveEntry* entry = nullptr;
  std::string shown;        // the path as it will exist below the target, components joined by '/'
  std::string linkTarget;   // for links, read during planning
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
};

int Worse(int a, int b) {
  auto rank = [](int s) { return s == kExitWriteFailed ? 3 : s == kExitBadArchive ? 2 : s == kExitIncomplete ? 1 : 0; };
  return rank(a) >= rank(b) ? a : b;
}

std::string AbsolutePath(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

class Extractor {
 public:
  explicit Extractor(const ExtractOptions& options)
      : options_(options), progress_(options.testOnly ? "Testing" : "Extracting"), fileMask_(NewFileMode()) {}

  int Run() {
    InstallInterruptCleanup();
    std::string error;
    reader_ = zipread::ArchiveReader::Open(options_.archivePath, false, error);
    if (!reader_) return Problem(options_.shownName + ": " + error, kExitBadArchive), status_;
    if (reader_->inconsistent()) {
      Problem(options_.shownName + ": the central directory and the local headers disagree; "
              "extracting only entries whose data checks out", kExitBadArchive);
    }
    stat(options_.archivePath.c_str(), &archiveStat_);
    if (!options_.testOnly && !OpenTarget()) return status_;
    Plan();
    if (!options_.testOnly) ResolveExisting();
    ProcessFiles();
    ProcessLinks();
    FinishDirectories();
    progress_.Finish();
    std::printf("%zu %s %s, %zu identical and skipped, %zu not\n", done_, done_ == 1 ? "entry" : "entries",
                options_.testOnly ? "tested OK" : "extracted", identical_, failed_);
    if (rootFd_ >= 0) close(rootFd_);
    return status_;
  }

 private:
  void Problem(const std::string& text, int status) {
    progress_.Message("pkunzip: " + text, true);
    status_ = Worse(status_, status);
  }

  // A problem with one entry: it is not extracted.
  void EntryProblem(const std::string& text, int status) {
    Problem(text, status);
    ++failed_;
  }

  bool OpenTarget() {
    const std::string& target = options_.targetDirectory;
    if (mkdir(target.c_str(), 0777) != 0 && errno != EEXIST) {
      Problem(target + ": " + std::strerror(errno), kExitWriteFailed);
      return false;
    }
    rootFd_ = open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd_ < 0) {
      Problem(target + ": " + std::strerror(errno), kExitWriteFailed);
      return false;
    }
    rootPath_ = AbsolutePath(target);
    return true;
  }

  bool Matches(const std::string& last) const {
    return std::any_of(options_.patterns.begin(), options_.patterns.end(),
                       [&](const std::string& p) { return host::MatchesDosPattern(p, last); });
  }

  void Refuse(const zipread::ArchiveEntry& entry, const std::string& why, int status) {
    EntryProblem(entry.name + ": " + why + ", skipped", status);
  }

  // Decides what each entry becomes; refuses the unsafe and the unsupported.
  void Plan() {
    std::map<std::string, zipread::EntryKind> paths;
    std::set<std::string> links;
    for (const auto& entry : reader_->entries()) {
      std::string reason;
      auto parts = zipread::SplitEntryName(entry.name, reason);
      if (!parts) {
        Refuse(entry, reason, kExitIncomplete);
        continue;
      }
      if (!Matches(parts->back())) continue;
      if (!options_.keepPaths && !options_.testOnly) {
        if (entry.kind == zipread::EntryKind::kDirectory) continue;
        parts = std::vector<std::string>{parts->back()};
      }
      if (entry.kind != zipread::EntryKind::kDirectory) {
        if (std::string why = zipread::WhyNotDecodable(entry); !why.empty()) {
          bool unsupported = entry.encryption != 0 || (entry.method != 0 && entry.method != 8);
          Refuse(entry, why, unsupported ? kExitIncomplete : kExitBadArchive);
          continue;
        }
      }
      Job job{&entry, zipread::JoinParts(*parts, parts->size()), "", parts->size()};
      if (auto [seen, added] = paths.emplace(job.shown, entry.kind); !added) {
        if (!zipread::BothRestored(seen->second, entry.kind)) Refuse(entry, "another entry has the same name", kExitIncomplete);
        continue;
      }
      if (entry.kind == zipread::EntryKind::kLink) {
        links.insert(job.shown);
        if (!ReadLinkTarget(job)) continue;
      }
      jobs_.push_back(std::move(job));
    }
    RefuseBelowLinks(links);
  }

  void RefuseBelowLinks(const std::set<std::string>& links) {
    const std::vector<const std::string*> above =
        zipread::LinksAbove(jobs_.size(), [&](std::size_t i) -> const std::string& { return jobs_[i].shown; }, links);
    std::vector<Job> kept;
    for (std::size_t i = 0; i < jobs_.size(); ++i) {
      if (above[i] == nullptr) {
        kept.push_back(std::move(jobs_[i]));
      } else {
        Refuse(*jobs_[i].entry, "would be written through the link " + *above[i], kExitIncomplete);
      }
    }
    jobs_ = std::move(kept);
  }

  bool ReadLinkTarget(Job& job) {
    const zipread::ArchiveEntry& entry = *job.entry;
    if (entry.size > kMaxLinkTarget || entry.compressedSize > kMaxLinkTarget) {
      Refuse(entry, "link target too long", kExitBadArchive);
      return false;
    }
    std::vector<std::uint8_t> raw;
    std::vector<std::uint8_t> target;
    std::string error;
    if (!reader_->ReadAllRaw(entry, raw, error) || !zipread::DecodeInMemory(entry, raw, target, error)) {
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
  void ResolveExisting() {
    bool askable = isatty(0) == 1;
    bool all = options_.overwrite;
    std::string missingParent = "\n";  // a directory found missing: nothing below it exists
    std::erase_if(jobs_, [&](const Job& job) {
      if (job.entry->kind == zipread::EntryKind::kDirectory) return false;
      std::string parent = job.ParentPath();
      if (parent == missingParent) return false;
      switch (InspectExisting(rootFd_, job.Parts(), *job.entry, job.linkTarget, archiveStat_)) {
        case Existing::kNoDirectory:
          missingParent = parent;
          return false;
        case Existing::kAbsent:
          return false;
        case Existing::kBlocked:
          Refuse(*job.entry, "would be written through a link or into a file", kExitIncomplete);
          return true;
        case Existing::kTheArchive:
          Refuse(*job.entry, "would overwrite the archive being read", kExitIncomplete);
          return true;
        case Existing::kDirectory:
          Refuse(*job.entry, "a directory of that name exists", kExitIncomplete);
          return true;
        case Existing::kIdentical:
          progress_.Entry("  identical, skipped: " + job.shown, 0, 0);
          ++identical_;
          return true;
        case Existing::kDiffers:
          break;
      }
      if (!all && askable) {
        char answer = AskOverwrite(job.shown);
        all = answer == 'a';
        if (answer != 'n') return false;
      }
      if (all) return false;
      EntryProblem(job.shown + ": exists and differs, kept", kExitIncomplete);
      return true;
    });
  }

  std::uint32_t FileMode(const zipread::ArchiveEntry& entry) const {
    return entry.unixMode != 0 ? (entry.unixMode & 0777) : fileMask_;
  }

  // Consecutive small entries of one directory, decoded and written by one
  // worker: threads then seldom work in the same directory at once (which
  // the kernel serializes), and the directory is opened once per batch.
  struct Batch {
    std::vector<const Job*> jobs;
    std::vector<std::vector<std::uint8_t>> raws;
    std::string parent;
    std::uint64_t bytes = 0;
  };

  std::vector<Outcome> DecodeBatch(const Batch& batch) const {
    std::vector<Outcome> outcomes;
    std::unique_ptr<ParentDirectory> parent;
    if (!options_.testOnly) parent = std::make_unique<ParentDirectory>(rootFd_, rootPath_, batch.jobs[0]->Parts());
    for (std::size_t i = 0; i < batch.jobs.size(); ++i) {
      outcomes.push_back(DecodeAndWrite(*batch.jobs[i], batch.raws[i], parent.get()));
    }
    return outcomes;
  }

  // Decodes one entry held in memory and writes it into parent (or, testing,
  // only checks it).
  Outcome DecodeAndWrite(const Job& job, const std::vector<std::uint8_t>& raw, const ParentDirectory* parent) const {
    std::vector<std::uint8_t> content;
    std::string error;
    if (!zipread::DecodeInMemory(*job.entry, raw, content, error)) {
      return {kExitBadArchive, "", job.entry->name + ": " + error + (options_.testOnly ? "" : ", not extracted")};
    }
    if (options_.testOnly) return {kExitOk, "  testing: " + job.shown + "  OK", ""};
    if (!parent->ok()) return WriteProblem(job, parent->failure(), parent->error());
    TargetFile target(*parent, job.Leaf());
    if (!target.Open(error) || !target.Write(content.data(), content.size(), error) ||
        !target.Commit(FileMode(*job.entry), job.entry->mtime, error)) {
      return WriteProblem(job, target.failure(), error);
    }
    return {kExitOk, "  extracting: " + job.shown, ""};
  }

  // A failed write: the disk's trouble (full, size limit, permissions) or a
  // refused place (a link or a file in the way).
  static Outcome WriteProblem(const Job& job, int failure, const std::string& error) {
    bool diskTrouble = failure == ENOSPC || failure == EFBIG || failure == EDQUOT || failure == EIO ||
                       failure == EACCES || failure == EROFS || failure == EPERM;
    return {diskTrouble ? kExitWriteFailed : kExitIncomplete, "", job.shown + ": " + error + ", not extracted"};
  }

  // Large entries: decoded in this thread, piece by piece.
  Outcome Stream(const Job& job) {
    std::string error;
    if (options_.testOnly) {
      bool ok = zipread::DecodeStreaming(*reader_, *job.entry, [](const std::uint8_t*, std::size_t) { return true; }, error);
      if (!ok) return {kExitBadArchive, "", job.entry->name + ": " + error};
      return {kExitOk, "  testing: " + job.shown + "  OK", ""};
    }
    ParentDirectory parent(rootFd_, rootPath_, job.Parts());
    if (!parent.ok()) return WriteProblem(job, parent.failure(), parent.error());
    TargetFile target(parent, job.Leaf());
    if (!target.Open(error)) return WriteProblem(job, target.failure(), error);
    std::string writeError;
    bool ok = zipread::DecodeStreaming(*reader_, *job.entry, [&](const std::uint8_t* data, std::size_t length) {
      return target.Write(data, length, writeError);
    }, error);
    if (!writeError.empty()) return WriteProblem(job, target.failure(), writeError);
    if (!ok) return {kExitBadArchive, "", job.entry->name + ": " + error + ", not extracted"};
    if (!target.Commit(FileMode(*job.entry), job.entry->mtime, error)) return WriteProblem(job, target.failure(), error);
    return {kExitOk, "  extracting: " + job.shown, ""};
  }

  void Show(const Outcome& outcome) {
    if (outcome.status == kExitOk) {
      ++done_;
      progress_.Entry(outcome.line, done_, jobs_.size());
    } else {
      EntryProblem(outcome.message, outcome.status);
    }
  }

  bool EnoughSpace(const zipread::ArchiveEntry& entry) const {
    struct statvfs fs;
    if (options_.testOnly || fstatvfs(rootFd_, &fs) != 0) return true;
    return entry.size / fs.f_frsize <= fs.f_bavail;
  }

  // Reads the raw bytes of a small entry; nullopt (with error) on failure.
  std::optional<std::vector<std::uint8_t>> ReadSmall(const zipread::ArchiveEntry& entry, std::string& error) {
    std::vector<std::uint8_t> raw;
    if (entry.compressedSize == 0) return raw;
    if (!reader_->ReadAllRaw(entry, raw, error)) return std::nullopt;
    return raw;
  }

  void ProcessFiles() {
    constexpr std::uint64_t kBatchBytes = 8u << 20;
    constexpr std::size_t kBatchEntries = 1024;
    WorkerPool pool(options_.threads);
    struct Pending {
      std::future<std::vector<Outcome>> outcomes;
      std::uint64_t bytes;
    };
    std::deque<Pending> pending;
    std::uint64_t inFlight = 0;
    Batch batch;
    auto showFront = [&] {
      for (const auto& outcome : pending.front().outcomes.get()) Show(outcome);
      inFlight -= pending.front().bytes;
      pending.pop_front();
    };
    auto submit = [&] {
      if (batch.jobs.empty()) return;
      auto shared = std::make_shared<Batch>(std::move(batch));
      batch = Batch{};
      pending.push_back({pool.Submit(std::function<std::vector<Outcome>()>([this, shared] { return DecodeBatch(*shared); })),
                         shared->bytes});
      inFlight += shared->bytes;
      while (!pending.empty() && (inFlight > kInFlightBudget ||
                                  pending.front().outcomes.wait_for(std::chrono::seconds(0)) == std::future_status::ready)) {
        showFront();
      }
    };
    // Entries handled here in this thread come after everything before them.
    auto inOrder = [&](const Outcome& outcome) {
      submit();
      while (!pending.empty()) showFront();
      Show(outcome);
    };
    // Directories first: making one needs no wait for the files before it.
    for (const Job& job : jobs_) {
      if (job.entry->kind == zipread::EntryKind::kDirectory) Show(MakeDirectory(job));
    }
    for (const Job& job : jobs_) {
      const zipread::ArchiveEntry& entry = *job.entry;
      if (entry.kind != zipread::EntryKind::kFile) continue;
      if (entry.size > zipread::kInMemoryLimit || entry.compressedSize > zipread::kInMemoryLimit) {
        // Large entries are checked against the free space first, so a
        // huge declared size is refused before anything is written.
        submit();
        while (!pending.empty()) showFront();
        Show(EnoughSpace(entry) ? Stream(job)
                                : Outcome{kExitWriteFailed, "", job.shown + ": not enough disk space, not extracted"});
      } else {
        std::string error;
        auto raw = ReadSmall(entry, error);
        if (!raw) {
          inOrder({kExitBadArchive, "", entry.name + ": " + error + ", not extracted"});
          continue;
        }
        std::string parent = job.ParentPath();
        if (parent != batch.parent || batch.bytes > kBatchBytes || batch.jobs.size() >= kBatchEntries) submit();
        batch.parent = parent;
        batch.bytes += entry.size + entry.compressedSize;
        batch.jobs.push_back(&job);
        batch.raws.push_back(std::move(*raw));
      }
    }
    submit();
    while (!pending.empty()) showFront();
  }

  Outcome MakeDirectory(const Job& job) {
    if (options_.testOnly) return {kExitOk, "  testing: " + job.shown + "/  OK", ""};
    std::vector<std::string> parts = job.Parts();
    int fd = OpenDirectoryBelow(rootFd_, parts, parts.size(), true);
    if (fd < 0) {
      bool link = errno == ELOOP || errno == ENOTDIR;
      return {link ? kExitIncomplete : kExitWriteFailed, "",
              job.shown + "/: " + (link ? "a link or a file is in the way" : std::strerror(errno)) + ", not made"};
    }
    close(fd);
    directories_.push_back(&job);
    return {kExitOk, "  creating: " + job.shown + "/", ""};
  }

  // Links come after every file, so no file of this archive is written
  // through one of them.
  void ProcessLinks() {
    for (const Job& job : jobs_) {
      if (job.entry->kind != zipread::EntryKind::kLink) continue;
      if (options_.testOnly) {
        Show({kExitOk, "  testing: " + job.shown + "  OK", ""});
        continue;
      }
      ParentDirectory parent(rootFd_, rootPath_, job.Parts());
      if (!parent.ok()) {
        Show(WriteProblem(job, parent.failure(), parent.error()));
        continue;
      }
      TargetFile target(parent, job.Leaf());
      std::string error;
      if (!target.CommitLink(job.linkTarget, job.entry->mtime, error)) {
        Show(WriteProblem(job, target.failure(), error));
      } else {
        Show({kExitOk, "  linking: " + job.shown + " -> " + job.linkTarget, ""});
      }
    }
  }

  // Directory modes and times last (deepest first), since writing into a
  // directory changes its time and a read-only mode would stop the writing.
  void FinishDirectories() {
    std::stable_sort(directories_.begin(), directories_.end(),
                     [](const Job* a, const Job* b) { return a->depth > b->depth; });
    for (const Job* job : directories_) {
      SetDirectoryAttributes(rootFd_, job->Parts(), job->entry->unixMode & 0777, job->entry->mtime);
    }
  }

  const ExtractOptions& options_;
  ConsoleProgress progress_;
  mode_t fileMask_;
  std::unique_ptr<zipread::ArchiveReader> reader_;
  struct stat archiveStat_ {};
  int rootFd_ = -1;
  std::string rootPath_;
  std::vector<Job> jobs_;
  std::vector<const Job*> directories_;
  std::size_t done_ = 0;
  std::size_t identical_ = 0;
  std::size_t failed_ = 0;
  int status_ = kExitOk;
};

}  // namespace

int ExtractArchive(const ExtractOptions& options) { return Extractor(options).Run(); }

}  // namespace zipio
