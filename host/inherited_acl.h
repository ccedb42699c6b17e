// Files this system makes carry no access control list they did not ask for.
#pragma once

namespace host {

// Removes the access ACL that a new file or directory inherited from its
// directory's default ACL, so that its mode bits alone say who may open it.
// 0 when it has none now (a file system without ACLs included), else the
// errno.
int DropInheritedAcl(int fd);

}  // namespace host
