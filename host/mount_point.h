// Telling where another file system (a mount, a bind mount) is attached.
#pragma once

namespace host {

// True when the entry `name` of the open directory directoryFd is the root
// of a mount: another file system, or another place of the same one bound
// there. A walk that packs or erases a tree stops at such a directory, since
// its files live elsewhere. Links are not followed; false when the entry
// can't be looked at.
bool IsMountRoot(int directoryFd, const char* name);

// The same for an entry of the current directory.
bool IsMountRootInCurrentDirectory(const char* name);

}  // namespace host
