// The errno values of the disk's trouble on Windows (its C library knows no
// quota errno: a quota fills the disk, ENOSPC).
#include "host/disk_trouble.h"

#include <cerrno>

namespace host {

bool IsDiskTrouble(int error) {
  return error == ENOSPC || error == EFBIG || error == EIO || error == EACCES || error == EROFS || error == EPERM;
}

bool IsNoRoom(int error) { return error == ENOSPC || error == EFBIG; }

}  // namespace host
