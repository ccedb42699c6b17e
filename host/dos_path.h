// The DOS view of the host file system: one drive C: whose root is the
// host's "/", DOS-style full paths, both separators, case-insensitive lookup.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// The one drive of the DOS view.
inline constexpr char kDrive = 'C';

// The current drive letter: always 'C'.
char CurrentDrive();

// Host absolute path -> DOS full path: "/tmp/w" -> "C:\tmp\w", "/" -> "C:\".
std::string ToDosPath(std::string_view hostAbsolutePath);

// DOS path (absolute "C:\x", drive-relative "C:x", rooted "\x" or relative,
// with "\" or "/" separators) -> host path. Existing components are looked up
// case-insensitively (an exact match wins, else the first case-insensitive
// match in byte order); missing ones are kept as typed, so the result also
// names files about to be created. Relative input gives a relative result.
// nullopt for a drive letter other than C (an invalid drive).
std::optional<std::string> ToHostPath(std::string_view dosPath);

// The current directory in DOS form ("C:\tmp\w", "C:\" at the root).
// "C:\" when the host can't tell it (see KnownCurrentDirectory).
std::string CurrentDirectory();

// The current directory in host form ("/tmp/w"); "/" when the host can't
// tell it.
std::string CurrentHostDirectory();

// The current directory in DOS form, nullopt when the host can't tell it
// (it was removed, or it lies too deep below a directory that can't be
// read). For callers that build full paths from it and must not guess.
std::optional<std::string> KnownCurrentDirectory();

// Changes the current directory to a DOS path (a leading "C:" is accepted).
// Returns 0 or the errno of the failure (ENODEV for an invalid drive).
int ChangeDirectory(std::string_view dosPath);

// Device and inode of a directory: lets a walk that returns with ".."
// confirm that it came back to the directory it left.
struct DirectoryIdentity {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  bool operator==(const DirectoryIdentity&) const = default;
};
std::optional<DirectoryIdentity> CurrentDirectoryIdentity();

// The identities of the current directory, of every directory above it
// (each opened from the one below through "..", by descriptor, up to the one
// whose ".." is itself) and of "/": the directories another name, a link or
// a bind mount may lead back to. nullopt, errno set, when one can't be
// opened: then what lies above is unknown.
std::optional<std::vector<DirectoryIdentity>> CurrentDirectoryAndAbove();

// Enters a real subdirectory of the current directory by its host name,
// never through a symbolic link. Returns the identity of the directory
// entered, or nullopt with errno set (ELOOP for a link).
std::optional<DirectoryIdentity> EnterSubdirectory(const std::string& hostName);

// Free bytes of a drive (of the file system that holds the current
// directory), 64-bit; -1 when it can't be queried (an invalid
// drive included). When the environment variable TROVEX_FREE_BYTES holds a
// number, that number is reported instead: tests use it to stage exact
// free-space cases without filling a disk.
long long FreeBytes(char drive);

// Erases one file: never a directory (EISDIR), nor a read-only file
// (EACCES), nor through a symbolic link (ENOENT: to the DOS view a link is no
// directory). Returns 0 or the errno. (host/no_follow_path.h; a FileEraser
// does the same for many files, faster.)
int EraseFile(std::string_view dosPath);

}  // namespace host
