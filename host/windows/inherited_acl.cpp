// On Windows a new file takes the inheritable entries of its directory's
// access list, as the system means every new file to: they are what its
// user gave the directory, and there are no mode bits beside them to fall
// back on. Nothing to remove.
#include "host/inherited_acl.h"

namespace host {

int DropInheritedAcl(int) { return 0; }

}  // namespace host
