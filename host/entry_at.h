// What a descriptor is open on, and the entries of a directory held open,
// each reached by its exact name and never through a link (a symbolic link,
// junction or other reparse point is the entry itself): their status, a
// directory among them opened, a name among them erased. The walk below a
// directory (tree_path), the archive check and the erase by proof look at
// files only this way, so that no name above the directory held, and no
// link in it, decides what they reach.
#pragma once

#include <time.h>

#include <cstdint>
#include <optional>
#include <string>

#include "host/file_identity.h"
#include "host/unique_fd.h"

namespace host {

enum class FileKind : std::uint8_t { kRegular, kDirectory, kLink, kOther };

// A file's status as the system keeps it.
struct FileStatus {
  FileIdentity identity;
  FileKind kind = FileKind::kOther;
  // On POSIX st_mode, type bits included; on Windows the file's attributes
  // (read-only, hidden, system, archive, ...).
  std::uint32_t mode = 0;
  bool readOnly = false;  // a regular file its owner may not write (DOS's read-only)
  std::uint64_t size = 0;
  std::uint64_t links = 0;  // names the file has
  timespec modified{};      // the last write of its content
  timespec changed{};       // the last change of anything in it: content, mode or attributes, names
};

// The status of what fd is open on; nullopt with errno set.
std::optional<FileStatus> StatusOf(int fd);

// The status of the entry name in the directory open at directoryFd, not
// following a link; nullopt with errno set.
std::optional<FileStatus> StatusAt(int directoryFd, const std::string& name);

// The status of the file hostPath leads to, through links; nullopt with
// errno set.
std::optional<FileStatus> StatusOfPath(const std::string& hostPath);

// Opens the regular file name in the directory open at directoryFd for
// reading, never through a link, without blocking on a FIFO or a lock, and
// not inherited by programs started later; others may go on using it
// meanwhile. Not valid() on failure, with errno set (ELOOP for a link).
UniqueFd OpenFileAt(int directoryFd, const std::string& name);

// Opens the directory name in the directory open at directoryFd, for
// opening what is below it, never through a link and not inherited by
// programs started later. Not valid() on failure, with errno set: ENOTDIR
// for a link or anything that is no directory, EINVAL for a name that is not
// one component.
UniqueFd OpenDirectoryAt(int directoryFd, const std::string& name);

// Erases the entry name of the directory open at directoryFd, a link itself
// and never what it names, while it is the file of that identity: on
// Windows the identity is checked on the handle the name is erased by; a
// POSIX unlink can't check, so there the caller's look just before stands
// for it. 0, or the errno (ESTALE: another file by now).
int EraseNameAt(int directoryFd, const std::string& name, const FileIdentity& identity);

}  // namespace host
