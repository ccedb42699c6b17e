// Symbolic links as an archiver stores them and an extractor makes them:
// the target text read and written as it is, never followed.
#pragma once

#include <optional>
#include <string>

#include "host/file_record.h"

namespace host {

// The target of the link name of directoryFd; nullopt with errno set
// (EINVAL when it is no link of the kind the host stores).
std::optional<std::string> ReadLinkAt(int directoryFd, const std::string& name);
// The same by host path; ENAMETOOLONG when the system can't take the path
// whole (the caller then goes one directory at a time).
std::optional<std::string> ReadLinkByPath(const std::string& hostPath);

// Makes a link name in directoryFd holding target, with the modification
// time given (and the owner, where it may be given). 0 or the errno.
int MakeLinkAt(int directoryFd, const std::string& target, const std::string& name, FileMoment modified,
               const std::optional<std::pair<std::uint32_t, std::uint32_t>>& owner);

// Renames from to to in directoryFd, in place of anything named to. 0 or
// the errno.
int RenameAt(int directoryFd, const std::string& from, const std::string& to);

}  // namespace host
