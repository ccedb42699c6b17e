// Redirection files on POSIX: opened relative to their directory, so that
// the file judged is the one written.
#include "host/redirected_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/name_parts.h"

namespace host {

namespace {

// True when others than the directory's owner may create and rename in it.
bool WritableByOthers(const struct stat& directory) { return (directory.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

}  // namespace

std::string NullDevicePath() { return "/dev/null"; }

UniqueFd OpenInputFile(const std::string& hostPath) { return UniqueFd(open(hostPath.c_str(), O_RDONLY | O_CLOEXEC)); }

UniqueFd OpenOutputFile(const std::string& hostPath, bool append) {
  const SplitName split = SplitHostPath(hostPath);
  UniqueFd directory(open(std::string(split.directory).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() < 0) return directory;
  const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (append ? O_APPEND : 0);
  UniqueFd file(openat(directory.get(), std::string(split.name).c_str(), flags, 0666));
  if (file.get() < 0) return file;
  struct stat fileInfo, directoryInfo;
  if (fstat(file.get(), &fileInfo) != 0 || fstat(directory.get(), &directoryInfo) != 0) return UniqueFd();
  if (!S_ISREG(fileInfo.st_mode)) return file;  // a device or FIFO: nothing to truncate
  if (fileInfo.st_uid != geteuid() && WritableByOthers(directoryInfo)) {
    errno = EACCES;
    return UniqueFd();
  }
  // Truncated only now that the file passed, where O_TRUNC would have cut it at open.
  if (!append && ftruncate(file.get(), 0) != 0) return UniqueFd();
  return file;
}

}  // namespace host
