// Where an extracted entry may go: directory walks below the target that
// never follow a symbolic link. (Entry names are split by zipread's
// entry_names.)
#pragma once

#include <string>
#include <vector>

namespace zipio {

// Opens the directory parts[0 .. count) below rootFd, making missing ones
// (mode 0755, without an inherited access ACL) when create is true. Never
// follows a link: a component that is a link or not a directory fails
// (errno ELOOP or ENOTDIR). Returns a new descriptor the caller closes, or
// -1 with errno set.
int OpenDirectoryBelow(int rootFd, const std::vector<std::string>& parts, std::size_t count, bool create);

// True when the open directory fd was made by this process's
// OpenDirectoryBelow. Only those get the archived mode and owner: a
// directory that was there before is the user's as it is (a shrink never
// removes directories, so most of a restored tree's are).
bool MadeByThisRun(int fd);

}  // namespace zipio
