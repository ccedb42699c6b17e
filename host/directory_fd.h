// What is done in a directory held open: its entries listed, opened, made,
// removed and renamed by name, never through a link at the name, so that a
// walk or an extraction does not depend on what the names above the
// directory lead to and goes deeper than the system's path limit. Also the
// free space of the file system a descriptor is on and the full form of a
// path.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/file_identity.h"
#include "host/unique_fd.h"

namespace host {

// Opens the directory at hostPath (links on the way followed) to work in.
// Not valid() on failure, with errno set.
UniqueFd OpenDirectory(const std::string& hostPath);

// Opens the subdirectory name ("..": the parent) of directoryFd, never
// through a link: a link or anything but a directory fails (ELOOP or
// ENOTDIR).
UniqueFd OpenSubdirectory(int directoryFd, const std::string& name);

// How a file below a directory is opened.
enum class OpenAt {
  kRead,             // for reading, not waiting on a FIFO or a lock
  kReadUntouched,    // the same, leaving its access time where the system allows
};
// Opens the file name of directoryFd, refusing a link at the name (ELOOP).
UniqueFd OpenFileAt(int directoryFd, const std::string& name, OpenAt how = OpenAt::kRead);
// Opens a file by its host path, for reading, refusing a link at its last
// component; at any length, components past the system's path limit taken
// one directory at a time. Thread-safe.
UniqueFd OpenFileByPath(const std::string& hostPath, OpenAt how = OpenAt::kRead);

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

// Erases the entry name of directoryFd, a link itself and never what it
// names, while it is the file of that identity: on Windows the identity is
// checked on the handle the name is erased by; a POSIX unlink can't check,
// so there the caller's look just before stands for it. 0, or the errno
// (ESTALE: another file by now).
int EraseNameAt(int directoryFd, const std::string& name, const FileIdentity& identity);

// Opens the directory name of directoryFd only to reach what is below it
// (no right to list it needed), never through a link and not inherited by
// programs started later. Not valid() on failure, with errno set: ENOTDIR
// for a link or anything that is no directory, EINVAL for a name that is
// not one component.
UniqueFd OpenDirectoryAt(int directoryFd, const std::string& name);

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

// What the shrink does in the directories it holds: the way back to a
// directory, the look-up of a DOS name in it, whether it takes new
// entries, the owner of an entry, and entries of this system's own made,
// moved and removed there.

// Opens the directory hostPath only as the way back to it, which needs no
// right to read it; not valid() with errno.
UniqueFd HoldWayBack(const std::string& hostPath);

// Makes the held directory the current one; 0 or the errno.
int ChangeToHeldDirectory(int directoryFd);

// The entry of the held directory the DOS name names (case ignored, as the
// interpreter looks up), as the host spells it; nullopt when there is none.
std::optional<std::string> FindEntryNameIn(int directoryFd, std::string_view dosName);

// 0 when this process may make entries in the held directory, else the errno.
int WriteAccessIn(int directoryFd);

// True when the entry name there belongs to the user this process runs as:
// its effective user on a POSIX host; on Windows the owner is the user or
// the owner the user's token gives what it makes.
bool OwnedByCurrentUserAt(int directoryFd, const std::string& name);

// The name of an entry this system keeps for itself, which the DOS view
// passes over: base and part joined by "\" on a POSIX host (no DOS path can
// address it), by "." on Windows, where MakePrivateDirectoryAt hides it.
std::string OwnEntryName(std::string_view base, std::string_view part);

// Makes the directory name there, for this user alone (on Windows hidden
// and system, as the DOS view passes over); 0 or the errno.
int MakePrivateDirectoryAt(int directoryFd, const std::string& name);
// Makes the file name there, new, for this user alone, open for writing;
// not valid() with errno (EEXIST when the name is taken).
UniqueFd CreateFileAt(int directoryFd, const std::string& name);
// Removes the empty directory name there; 0 or the errno.
int RemoveDirectoryAt(int directoryFd, const std::string& name);
// Makes the entries of the held directory last on the disk (a rename in
// it); 0 or the errno.
int SyncDirectory(int directoryFd);
// Moves the entry fromName of one directory to toName of another (of the
// same volume), in place of a file there; 0 or the errno.
int MoveEntry(int fromDirectoryFd, const std::string& fromName, int toDirectoryFd, const std::string& toName);

}  // namespace host
