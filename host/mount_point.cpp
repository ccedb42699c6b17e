// Mount roots by statx, which also sees bind mounts of the same file system;
// where statx can't tell, a change of device between the entry and its
// directory.
#include "host/mount_point.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace host {

bool IsMountRoot(int directoryFd, const char* name) {
  struct statx entry {};
  if (statx(directoryFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BASIC_STATS, &entry) != 0) {
    return false;
  }
  if ((entry.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0) {
    return (entry.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  }
  struct statx directory {};
  if (statx(directoryFd, "", AT_EMPTY_PATH, STATX_BASIC_STATS, &directory) != 0) return false;
  return entry.stx_dev_major != directory.stx_dev_major || entry.stx_dev_minor != directory.stx_dev_minor;
}

bool IsMountRootInCurrentDirectory(const char* name) { return IsMountRoot(AT_FDCWD, name); }

}  // namespace host
