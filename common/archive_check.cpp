// The archive check before an erase script runs: the archive's central
// directory, read with libzip, against each file the script names as it lies
// on disk now.
#include "common/archive_check.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "common/erase_script_lines.h"
#include "host/dos_path.h"
#include "host/no_follow_path.h"

namespace common {

namespace {

struct ArchivedFile {
  long long size = 0;
  long long mtime = 0;
  std::uint32_t crc = 0;
};

struct ZipCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};

// The time of an entry: the exact time of its extended-timestamp field when
// it has one, else its DOS date and time.
long long EntryTime(zip_t* archive, zip_uint64_t index, const zip_stat_t& status) {
  zip_uint16_t length = 0;
  const zip_uint8_t* field =
      zip_file_extra_field_get_by_id(archive, index, 0x5455, 0, &length, ZIP_FL_CENTRAL);
  if (field != nullptr && length >= 5 && (field[0] & 1) != 0) {
    const auto mtime = static_cast<std::int32_t>(field[1] | field[2] << 8 | field[3] << 16 |
                                                 static_cast<zip_uint32_t>(field[4]) << 24);
    return mtime;
  }
  return status.mtime;
}

// A whole file mapped for reading; nothing mapped when that fails (an
// empty file, for one).
class MappedFile {
 public:
  explicit MappedFile(const std::string& hostPath) {
    const int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat status {};
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
      void* data = mmap(nullptr, static_cast<size_t>(status.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (data != MAP_FAILED) {
        data_ = data;
        size_ = static_cast<size_t>(status.st_size);
      }
    }
    close(fd);
  }
  ~MappedFile() {
    if (data_ != nullptr) munmap(data_, size_);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  const void* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  void* data_ = nullptr;
  size_t size_ = 0;
};

// Opens the archive with its local headers checked against its central
// directory. From a mapping of the file when it can be mapped: the check
// reads every local header, which costs several calls each through a file.
zip_t* OpenCheckedArchive(const std::string& hostPath, const MappedFile& mapping, int& error) {
  if (mapping.data() == nullptr) return zip_open(hostPath.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  zip_error_t sourceError;
  zip_error_init(&sourceError);
  zip_source_t* source = zip_source_buffer_create(mapping.data(), mapping.size(), 0, &sourceError);
  zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &sourceError) : nullptr;
  if (archive == nullptr) {
    if (source != nullptr) zip_source_free(source);
    error = zip_error_code_zip(&sourceError);
  }
  zip_error_fini(&sourceError);
  return archive;
}

// The archive's files by raw name, from its central directory.
std::optional<std::map<std::string, ArchivedFile>> ReadArchiveFiles(const std::string& hostPath,
                                                                    std::string& reason) {
  int error = 0;
  const MappedFile mapping(hostPath);  // outlives the archive read from it
  std::unique_ptr<zip_t, ZipCloser> archive(OpenCheckedArchive(hostPath, mapping, error));
  if (!archive) {
    reason = "the archive can't be read (libzip error " + std::to_string(error) + ")";
    return std::nullopt;
  }
  std::map<std::string, ArchivedFile> files;
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t status;
    if (zip_stat_index(archive.get(), index, ZIP_FL_ENC_RAW, &status) != 0) {
      reason = "an archive entry can't be read";
      return std::nullopt;
    }
    files[status.name] = {static_cast<long long>(status.size), EntryTime(archive.get(), index, status),
                          status.crc};
  }
  return files;
}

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

struct FileCloser {
  int fd;
  ~FileCloser() { close(fd); }
};

// CRC-32 of what the descriptor reads to its end; nullopt on a read error.
// The buffer is the caller's, made once for all the files of a check.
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

// The link or file `name` of the open directory against its archived copy.
// A link is compared by its target, which is what the archive holds for it.
bool MatchesArchivedCopy(int directoryFd, const std::string& name, const struct stat& status,
                         const ArchivedFile& archived, std::vector<char>& buffer) {
  if (status.st_size != archived.size) return false;
  if (ArchiveCanHoldTime(status.st_mtime) && !SameDosTime(archived.mtime, status.st_mtime)) return false;
  if (S_ISLNK(status.st_mode)) {
    std::string target(static_cast<size_t>(status.st_size), '\0');
    if (readlinkat(directoryFd, name.c_str(), target.data(), target.size()) != status.st_size) return false;
    return libdeflate_crc32(0, target.data(), target.size()) == archived.crc;
  }
  if (!S_ISREG(status.st_mode)) return false;
  const int fd = openat(directoryFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  FileCloser closer{fd};
  struct stat opened {};
  if (fstat(fd, &opened) != 0 || opened.st_ino != status.st_ino || opened.st_dev != status.st_dev) return false;
  std::optional<std::uint32_t> crc = ContentCrc(fd, buffer);
  return crc && *crc == archived.crc;
}

// Lines checked by one thread at a time, and the most threads used.
constexpr std::size_t kBlock = 256;
constexpr std::size_t kMaxThreads = 16;

// What checking one erase line needs; shared read-only by the threads.
struct FileCheck {
  const std::map<std::string, ArchivedFile>& files;
  std::string topSlash;  // the subdirectory's host path and "/"
  std::string prefix;    // its DOS path and "\\"

  // Why the line naming dosPath must not run; nullopt when it may. The
  // resolver and the read buffer are the calling thread's.
  std::optional<std::string> Check(const std::string& dosPath, host::NoFollowResolver& resolver,
                                   std::vector<char>& buffer) const {
    if (!dosPath.starts_with(prefix)) return dosPath + " lies outside the subdirectory";
    std::string relative = dosPath.substr(prefix.size());
    for (char& c : relative) c = (c == '\\') ? '/' : c;
    auto found = files.find(relative);
    if (found == files.end()) return dosPath + " is not in the archive";
    // The file the interpreter will erase: the same lookup, case ignored,
    // then component by component without following a link, so no file
    // behind a link is ever taken for the tree's.
    const std::string hostPath = host::ToHostPath(dosPath).value_or("");
    if (!hostPath.starts_with(topSlash)) return dosPath + " lies outside the subdirectory";
    std::optional<host::NoFollowResolver::Parent> parent = resolver.OpenParent(hostPath);
    if (!parent && errno == ENOTDIR) return dosPath + " lies behind a link";
    struct stat status {};
    if (!parent || fstatat(parent->directoryFd, parent->name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) return std::nullopt;  // gone: nothing to erase
      return dosPath + " can't be looked at";
    }
    if (!MatchesArchivedCopy(parent->directoryFd, parent->name, status, found->second, buffer)) {
      return dosPath + " differs from its archived copy";
    }
    return std::nullopt;
  }
};

}  // namespace

ArchiveCheck Failed(std::string reason) {
  ArchiveCheck check;
  check.reason = std::move(reason);
  return check;
}

ArchiveCheck Passed() {
  ArchiveCheck check;
  check.passed = true;
  return check;
}

// Placeholder until the test extraction lands: the central-directory check
// with the new interface.
ArchiveCheck CheckArchiveCoversScriptOnly(const std::string& scriptHostPath, const std::string& archiveHostPath,
                                          std::string_view subdirectoryDosPath) {
  ArchiveCheck check;
  std::optional<std::string> text = ReadRegularFile(scriptHostPath);
  if (!text) return Failed("the erase script can't be read");
  std::optional<EraseScriptLines> script = ParseEraseScript(*text);
  if (!script) return Failed("the erase script holds a line it should not");
  std::optional<std::map<std::string, ArchivedFile>> files = ReadArchiveFiles(archiveHostPath, check.reason);
  if (!files) return check;
  std::optional<std::string> top = host::ToHostPath(subdirectoryDosPath);
  if (!top) return Failed("the subdirectory can't be found");

  std::string prefix(subdirectoryDosPath);
  if (!prefix.ends_with('\\')) prefix += '\\';
  const FileCheck context{*files, *top + "/", prefix};
  const std::vector<std::string>& paths = script->fileDosPaths;
  // The files are checked on all cores in blocks of consecutive lines (one
  // directory's files mostly, so each thread's resolver keeps it open). The
  // reason given is that of the first failing line, as a check line by line
  // would give it; blocks after a known failure are not started.
  std::atomic<std::size_t> nextBlock{0};
  std::atomic<std::size_t> firstFailure{paths.size()};
  std::vector<std::string> reasons(paths.size());
  auto work = [&] {
    host::NoFollowResolver resolver;
    std::vector<char> buffer(1 << 18);
    for (std::size_t block = nextBlock++; block * kBlock < std::min(paths.size(), firstFailure.load());
         block = nextBlock++) {
      for (std::size_t i = block * kBlock; i < std::min(paths.size(), (block + 1) * kBlock); ++i) {
        std::optional<std::string> reason = context.Check(paths[i], resolver, buffer);
        if (!reason) continue;
        reasons[i] = std::move(*reason);
        for (std::size_t seen = firstFailure.load(); i < seen && !firstFailure.compare_exchange_weak(seen, i);) {
        }
        break;
      }
    }
  };
  const std::size_t blocks = (paths.size() + kBlock - 1) / kBlock;
  const std::size_t threads = std::min<std::size_t>({std::thread::hardware_concurrency(), kMaxThreads, blocks});
  {
    std::vector<std::jthread> helpers;
    for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
    work();
  }
  if (firstFailure < paths.size()) return Failed(reasons[firstFailure]);
  return Passed();
}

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
  timespec started{};
  clock_gettime(CLOCK_REALTIME_COARSE, &started);
  ArchiveCheck check = CheckArchiveCoversScriptOnly(request.scriptHostPath, request.archiveHostPath,
                                                    request.subdirectoryDosPath);
  check.started = started;
  if (!check.passed) check.failures.push_back({check.reason, CheckProblem::kChangedSincePacked});
  return check;
}

}  // namespace common
