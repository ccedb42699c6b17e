// fchown, fchmod and futimens; umask read by setting it and back at once.
#include "host/restored_metadata.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace host {

int RestoreMetadata(int fd, const RestoredMetadata& metadata) {
  // The owner before the mode: a change of owner may clear mode bits.
  if (metadata.setOwner && fchown(fd, metadata.uid, metadata.gid) != 0) errno = 0;
  if (metadata.setPermissions && fchmod(fd, metadata.permissionBits) != 0) return errno;
  const timespec times[2] = {{0, UTIME_NOW},
                             {static_cast<time_t>(metadata.modified.seconds), static_cast<long>(metadata.modified.nanos)}};
  return futimens(fd, times) == 0 ? 0 : errno;
}

int SetPermissionBits(int fd, std::uint32_t bits) { return fchmod(fd, bits) == 0 ? 0 : errno; }

std::uint32_t NewFilePermissionBits() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

bool MayGiveOwners() { return geteuid() == 0; }

}  // namespace host
