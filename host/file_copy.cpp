/*
 * Works on open descriptors alone: copies content and permission bits, restricts access,
 * duplicates and locks.
 */
#include "host/file_copy.h"

#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <cerrno>

#include "host/copy_bytes.h"
#include "host/file_open.h"

namespace host {

int CopyContent(int in, int out) {
  if (ioctl(out, FICLONE, in) == 0) return 0;
  return CopyBytes(in, out);
}

int CopyAccess(int in, int out) {
  struct stat original {};
  // The mask drops the type bits but keeps setuid, setgid and sticky: 0100755 becomes 0755. Unlike
  // a creation mode, fchmod ignores the umask.
  return fstat(in, &original) == 0 && fchmod(out, original.st_mode & 07777) == 0 ? 0 : errno;
}

int MakeOwnerOnly(int fd) { return fchmod(fd, 0600) == 0 ? 0 : errno; }

UniqueFd ShareForWriting(int fd) { return DuplicateDescriptor(fd); }

bool TryLockExclusive(int fd) { return flock(fd, LOCK_EX | LOCK_NB) == 0; }

}  // namespace host
