// What the shrink does in the directories it holds open (beside the
// directory-relative calls of directory_fd): the way back to a directory,
// the look-up of a DOS name in it, whether it takes new entries, the owner
// of an entry, and entries of this system's own made, moved and removed
// there. No link is followed at a name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/unique_fd.h"

namespace host {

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
