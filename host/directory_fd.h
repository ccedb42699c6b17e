// What is done in a directory held open: its entries listed, its
// subdirectories opened and made, its files removed, by name and never
// through a link at the name, so that a walk or an extraction does not
// depend on what the names above the directory lead to and goes deeper than
// the system's path limit (entry_at opens its files). Also a file opened by
// a path at any length, the free space of the file system a descriptor is
// on and the full form of a path.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/unique_fd.h"

namespace host {

// Opens the directory at hostPath (links on the way followed) to work in.
// Not valid() on failure, with errno set.
UniqueFd OpenDirectory(const std::string& hostPath);

// Opens the subdirectory name ("..": the parent) of directoryFd, never
// through a link: a link or anything but a directory fails (ELOOP or
// ENOTDIR).
UniqueFd OpenSubdirectory(int directoryFd, const std::string& name);

// Opens a file by its host path for reading (a file below a directory:
// entry_at's OpenFileAt), refusing a link at its last component, without
// waiting on a FIFO or a lock, and leaving its access time where the system
// allows (packing a tree would otherwise dirty every file it reads).
// ENAMETOOLONG for a path the system can't take whole: the caller then
// goes one directory at a time.
UniqueFd OpenFileByPath(const std::string& hostPath);

// Makes the directory name in directoryFd (mode 0755 less the umask on a
// POSIX host). 0 or the errno (EEXIST when something has the name).
int MakeDirectoryAt(int directoryFd, const std::string& name);
// Makes the directory at hostPath (mode 0777 less the umask on a POSIX
// host), as a user's own command would. 0 or the errno.
int MakeDirectoryByPath(const std::string& hostPath);

// The names in the open directory but "." and "..", sorted bytewise; false
// with errno set.
bool ReadDirectoryNames(int directoryFd, std::vector<std::string>& names);

// Removes the file (or link) name of directoryFd. 0 or the errno.
int RemoveFileAt(int directoryFd, const std::string& name);

// The free space of the file system directoryFd is on, in blocks, as a
// file's size takes it up.
struct FreeSpace {
  std::uint64_t blockSize = 1;
  std::uint64_t freeBlocks = 0;
};
std::optional<FreeSpace> FreeSpaceAt(int directoryFd);

// hostPath made full, links resolved where the host resolves them;
// hostPath itself when it can't be.
std::string AbsolutePath(const std::string& hostPath);

}  // namespace host
