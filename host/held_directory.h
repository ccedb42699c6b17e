// A directory held open, and the entries named in it: the shrink works from
// the directory above the subdirectory and from the subdirectory by their
// descriptors, so that whatever is renamed meanwhile, a name is looked up
// in the very directory entered. No link is followed at a name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/file_status.h"
#include "host/unique_fd.h"

namespace host {

// What a directory is held for: to look up, make and remove entries in it
// and read its volume, or only as the way back to it (which needs no right
// to read it).
enum class HoldFor { kWorkIn, kReturnOnly };

// Opens the directory hostPath ("." or ".." for the current one and the one
// above), not inherited by programs started later; not valid() with errno.
UniqueFd HoldDirectory(const std::string& hostPath, HoldFor purpose);

// Makes the held directory the current one; 0 or the errno.
int ChangeToHeldDirectory(int directoryFd);

// The entry of the held directory the DOS name names (case ignored, as the
// interpreter looks up), as the host spells it; nullopt when there is none.
std::optional<std::string> FindEntryNameIn(int directoryFd, std::string_view dosName);

// 0 when this process may make entries in the held directory, else the errno.
int WriteAccessIn(int directoryFd);

// The bytes this user may still write on the volume fd is open on.
std::optional<std::uint64_t> FreeBytesOn(int fd);

// The status of the entry name of the directory, never through a link;
// nullopt with errno (ENOENT when it is gone).
std::optional<FileStatus> StatusAt(int directoryFd, const std::string& name);

// The name of an entry this system keeps for itself, which the DOS view
// passes over: base and part joined by "\\" on a POSIX host (no DOS path
// can address it), by "." on Windows, where MakePrivateDirectoryAt hides it.
std::string OwnEntryName(std::string_view base, std::string_view part);

// Makes the directory name there, for this user alone (on Windows hidden
// and system, as the DOS view passes over); 0 or the errno.
int MakePrivateDirectoryAt(int directoryFd, const std::string& name);
// Opens the directory name there, never a link; not valid() with errno.
UniqueFd OpenDirectoryAt(int directoryFd, const std::string& name);
// Opens the file name there for reading, never through a link nor blocking
// on a FIFO or a lock; not valid() with errno.
UniqueFd OpenFileAt(int directoryFd, const std::string& name);
// Makes the file name there, new, for this user alone, open for writing;
// not valid() with errno (EEXIST when the name is taken).
UniqueFd CreateFileAt(int directoryFd, const std::string& name);

// 0 or the errno. A link is removed itself.
int RemoveFileAt(int directoryFd, const std::string& name);
int RemoveDirectoryAt(int directoryFd, const std::string& name);
// Renames from into to, over a file there; 0 or the errno.
int RenameAt(int fromDirectoryFd, const std::string& fromName, int toDirectoryFd, const std::string& toName);

// The target of the link name there; nullopt with errno.
std::optional<std::string> ReadLinkAt(int directoryFd, const std::string& name);

}  // namespace host
