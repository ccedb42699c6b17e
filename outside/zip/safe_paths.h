// Where an extracted entry may go: entry names split into components with
// every way out of the target directory refused, and directory walks below
// the target that never follow a symbolic link.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zipio {

// The components of an entry name ('/' and '\' both separate; empty and "."
// components dropped). nullopt, with reason set, for an absolute name, a
// drive letter, a ".." component or a name with no component at all.
std::optional<std::vector<std::string>> SplitEntryName(const std::string& name, std::string& reason);

// Opens the directory parts[0 .. count) below rootFd, making missing ones
// (mode 0755) when create is true. Never follows a link: a component that is
// a link or not a directory fails (errno ELOOP or ENOTDIR). Returns a new
// descriptor the caller closes, or -1 with errno set.
int OpenDirectoryBelow(int rootFd, const std::vector<std::string>& parts, std::size_t count, bool create);

// parts joined with '/'.
std::string JoinParts(const std::vector<std::string>& parts, std::size_t count);

}  // namespace zipio
