#include "host/file_copy.h"

#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "host/fd_io.h"

namespace host {

int CopyContent(int in, int out) {
  if (ioctl(out, FICLONE, in) == 0) return 0;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = read(in, buffer, sizeof buffer);
    if (got == 0) return 0;
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (!WriteAll(out, std::string_view(buffer, static_cast<std::size_t>(got)))) return errno != 0 ? errno : EIO;
  }
}

int CopyAccess(int in, int out) {
  struct stat original {};
  return fstat(in, &original) == 0 && fchmod(out, original.st_mode & 07777) == 0 ? 0 : errno;
}

int MakeOwnerOnly(int fd) { return fchmod(fd, 0600) == 0 ? 0 : errno; }

int SyncToDisk(int fd) { return fsync(fd) == 0 ? 0 : errno; }

bool TryLockExclusive(int fd) { return flock(fd, LOCK_EX | LOCK_NB) == 0; }

}  // namespace host
