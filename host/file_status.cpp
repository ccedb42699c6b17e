// File status from stat(2): the mode and owner; no DOS attributes, no
// creation time.
#include "host/file_status.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "host/directory_fd.h"
#include "host/unkept_metadata.h"

namespace host {

namespace {

// S_ISLNK can match only for statuses taken without following links, as StatusAt and
// LinkStatusOfPath do.
FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kRegular;
  if (S_ISDIR(mode)) return FileKind::kDirectory;
  if (S_ISLNK(mode)) return FileKind::kLink;
  return FileKind::kOther;
}

FileStatus FromStat(const struct stat& st) {
  FileStatus status;
  status.kind = KindOf(st.st_mode);
  status.identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  status.size = static_cast<std::uint64_t>(st.st_size);
  status.modified = {st.st_mtim.tv_sec, static_cast<std::uint32_t>(st.st_mtim.tv_nsec)};
  status.unixMode = st.st_mode;
  status.hasOwner = true;
  status.uid = st.st_uid;
  status.gid = st.st_gid;
  status.unkept = StatusKinds(st);
  status.changed = {st.st_ctim.tv_sec, static_cast<std::uint32_t>(st.st_ctim.tv_nsec)};
  status.links = static_cast<std::uint64_t>(st.st_nlink);
  // st_blocks counts units of 512 bytes whatever the file system's block size: 8 blocks are 4096
  // bytes. For a file with holes this can be less than size.
  status.allocatedBytes = static_cast<std::uint64_t>(st.st_blocks) * 512;
  return status;
}

// st must stay a reference: callers fill it in the call that yields result, within the same
// argument list, so a copy could be taken before it is filled. It is read only when result is 0,
// which is why callers may leave it uninitialized.
std::optional<FileStatus> Checked(int result, const struct stat& st) {
  if (result != 0) return std::nullopt;
  return FromStat(st);
}

}  // namespace

std::optional<FileStatus> StatusOf(int fd) {
  struct stat st;
  return Checked(fstat(fd, &st), st);
}

std::optional<FileStatus> StatusAt(int directoryFd, const std::string& name) {
  struct stat st;
  return Checked(fstatat(directoryFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW), st);
}

std::optional<FileStamp> StampOf(int fd) {
  const std::optional<FileStatus> record = StatusOf(fd);
  if (!record) return std::nullopt;
  // Leaves out the change time, so a chmod or a new link in the meantime doesn't make two stamps
  // differ.
  return FileStamp{record->kind, record->size, record->modified};
}

std::optional<FileStatus> StatusOfPath(const std::string& hostPath) {
  struct stat st;
  return Checked(stat(hostPath.c_str(), &st), st);
}

std::optional<FileStatus> LinkStatusOfPath(const std::string& hostPath) {
  struct stat st;
  return Checked(lstat(hostPath.c_str(), &st), st);
}

bool ReadDirectoryEntries(int directoryFd, std::vector<DirectoryEntry>& entries) {
  std::vector<std::string> names;
  // The names are all read before any status is taken, so an entry may vanish in between.
  if (!ReadDirectoryNames(directoryFd, names)) return false;
  entries.reserve(names.size());
  for (std::string& name : names) {
    const std::optional<FileStatus> status = StatusAt(directoryFd, name);
    // An entry whose status fails is kept with a default status and its errno, for example ENOENT
    // for one erased since the listing, and the call still succeeds. Braces evaluate left to right
    // and nothing before errno makes a system call, so it is still the one StatusAt left. Entries
    // are appended; what the vector already held stays.
    entries.push_back({std::move(name), status.value_or(FileStatus{}), status ? 0 : errno});
  }
  return true;
}

}  // namespace host
