// The errno values of the disk's trouble on POSIX, a quota's included.
#include "host/disk_trouble.h"

#include <cerrno>

namespace host {

bool IsDiskTrouble(int error) {
  return error == ENOSPC || error == EFBIG || error == EDQUOT || error == EIO || error == EACCES || error == EROFS ||
         error == EPERM;
}

bool IsNoRoom(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

}  // namespace host
