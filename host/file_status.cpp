#include "host/file_status.h"

#include <sys/stat.h>
#include <unistd.h>

#include "host/posix_status.h"

namespace host {

FileStatus StatusFrom(const struct stat& status) {
  FileStatus file;
  file.type = S_ISREG(status.st_mode)   ? FileType::kRegular
              : S_ISDIR(status.st_mode) ? FileType::kDirectory
              : S_ISLNK(status.st_mode) ? FileType::kLink
                                        : FileType::kOther;
  file.identity = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
  file.mode = status.st_mode;
  file.size = static_cast<std::uint64_t>(status.st_size);
  file.allocatedBytes = static_cast<std::uint64_t>(status.st_blocks) * 512;
  file.links = static_cast<std::uint64_t>(status.st_nlink);
  file.modified = status.st_mtim;
  file.changed = status.st_ctim;
  file.ownedByCurrentUser = status.st_uid == geteuid();
  file.othersMayAccess = (status.st_mode & 077) != 0;
  return file;
}

std::optional<FileStatus> StatusOf(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0) return std::nullopt;
  return StatusFrom(status);
}

std::optional<FileStatus> StatusOfPath(const std::string& hostPath, bool followLink) {
  struct stat status {};
  if ((followLink ? stat(hostPath.c_str(), &status) : lstat(hostPath.c_str(), &status)) != 0) return std::nullopt;
  return StatusFrom(status);
}

}  // namespace host
