// The archive check before an erase script runs: the archive's central
// directory, read with libzip, against each file the script names as it lies
// on disk now.
#include "common/archive_check.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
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

// The archive's files by raw name, from its central directory.
std::optional<std::map<std::string, ArchivedFile>> ReadArchiveFiles(const std::string& hostPath,
                                                                    std::string& reason) {
  int error = 0;
  std::unique_ptr<zip_t, ZipCloser> archive(zip_open(hostPath.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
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
  if (status.st_size != archived.size || !SameDosTime(archived.mtime, status.st_mtime)) return false;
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

}  // namespace

ArchiveCheck CheckArchiveCoversScript(const std::string& scriptHostPath, const std::string& archiveHostPath,
                                      std::string_view subdirectoryDosPath) {
  ArchiveCheck check;
  std::optional<std::string> text = ReadRegularFile(scriptHostPath);
  if (!text) return {false, "the erase script can't be read"};
  std::optional<EraseScriptLines> script = ParseEraseScript(*text);
  if (!script) return {false, "the erase script holds a line it should not"};
  std::optional<std::map<std::string, ArchivedFile>> files = ReadArchiveFiles(archiveHostPath, check.reason);
  if (!files) return check;
  std::optional<std::string> top = host::ToHostPath(subdirectoryDosPath);
  if (!top) return {false, "the subdirectory can't be found"};

  std::string prefix(subdirectoryDosPath);
  if (!prefix.ends_with('\\')) prefix += '\\';
  // Each file is reached the way the interpreter's ERASE reaches it: the
  // same case-insensitive lookup, then component by component without
  // following a link, so no file behind a link is ever taken for the tree's.
  host::NoFollowResolver resolver;
  std::vector<char> buffer(1 << 20);
  for (const std::string& dosPath : script->fileDosPaths) {
    if (!dosPath.starts_with(prefix)) return {false, dosPath + " lies outside the subdirectory"};
    std::string relative = dosPath.substr(prefix.size());
    for (char& c : relative) c = (c == '\\') ? '/' : c;
    auto found = files->find(relative);
    if (found == files->end()) return {false, dosPath + " is not in the archive"};
    // The file the interpreter will erase: the same lookup, case ignored.
    const std::string hostPath = host::ToHostPath(dosPath).value_or("");
    if (!hostPath.starts_with(*top + "/")) return {false, dosPath + " lies outside the subdirectory"};
    std::optional<host::NoFollowResolver::Parent> parent = resolver.OpenParent(hostPath);
    if (!parent && errno == ENOTDIR) return {false, dosPath + " lies behind a link"};
    struct stat status {};
    if (!parent || fstatat(parent->directoryFd, parent->name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;  // gone: nothing to erase
      return {false, dosPath + " can't be looked at"};
    }
    if (!MatchesArchivedCopy(parent->directoryFd, parent->name, status, found->second, buffer)) {
      return {false, dosPath + " differs from its archived copy"};
    }
  }
  return {true, ""};
}

}  // namespace common
