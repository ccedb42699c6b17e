// An inherited ACL is an extended attribute of its own on Linux; removing it
// leaves the mode bits as the whole of the file's permissions.
#include "host/inherited_acl.h"

#include <sys/xattr.h>

#include <cerrno>

namespace host {

int DropInheritedAcl(int fd) {
  if (fremovexattr(fd, "system.posix_acl_access") == 0) return 0;
  return errno == ENODATA || errno == ENOTSUP ? 0 : errno;
}

}  // namespace host
