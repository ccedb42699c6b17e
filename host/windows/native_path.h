// What the Windows side of the host layer shares: the current directory
// the host keeps itself (so that a walk goes deeper than the 260 characters
// the system's own current directory takes), full paths in the long form
// (\\?\) the wide calls accept at any length, handles opened without
// following reparse points, file identities and the errno of a failure.
#pragma once

#include <windows.h>
#include <winternl.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "host/file_identity.h"
#include "host/file_status.h"
#include "host/wide_text.h"

namespace host::windows {

// The current directory as the host layer keeps it: a full path without
// the long-form prefix ("C:\w\GAMES").
std::string CurrentPath();
// Makes path (full, without prefix) the current directory, holding the
// directory open so that it can't be renamed or removed while it is
// current; the system's own current directory follows where it can take
// the path. 0 or the errno.
int SetCurrentPath(const std::string& path, HANDLE directory);

// The full path of a host path: a relative one taken from CurrentPath(),
// "\" and "/" both separators, "." and ".." resolved; a rooted "\x" on the
// current drive.
std::string FullPath(std::string_view hostPath);
// FullPath in the form every wide call takes at any length: "\\?\C:\..."
// or "\\?\UNC\server\share\...".
std::wstring LongPath(std::string_view hostPath);

// How a file or directory is opened: for its attributes alone, for being
// deleted, or as a directory held so that no one renames or removes it.
enum class OpenFor { kAttributes, kDelete, kPinnedDirectory };

// Opens a file or directory never through a reparse point: a symbolic link
// or junction is opened itself. INVALID_HANDLE_VALUE on failure.
HANDLE OpenNoFollow(const std::wstring& longPath, OpenFor purpose);
// The same, following reparse points to what they name.
HANDLE OpenFollowing(const std::wstring& longPath, OpenFor purpose);

// The attributes and identity of an open handle.
struct HandleFacts {
  DWORD attributes = 0;
  FileIdentity identity;
  bool IsDirectory() const {
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == FILE_ATTRIBUTE_DIRECTORY;
  }
};
std::optional<HandleFacts> FactsOfHandle(HANDLE handle);
// The attributes alone, without the volume's serial number, which Wine
// takes a long while to find (FactsOfHandle asks for it).
std::optional<DWORD> AttributesOfHandle(HANDLE handle);

// What the directory listing says of a full path: true for a reparse point,
// and for a name that is gone (nothing to trust). Wine opens the target of
// a link to a directory even when asked not to, but its listing still marks
// the link as a reparse point.
bool ListedAsReparsePoint(const std::string& fullPath);


// The errno that stands for the thread's last Windows error.
int ErrnoOfLastError();

// The handle under a descriptor of the C library.
HANDLE HandleOf(int fd);
// A descriptor of the C library that owns handle (closed on failure);
// -1 with errno set.
int DescriptorOf(HANDLE handle, int flags);
// Notes the full path a directory descriptor was opened by, for
// PathOfDescriptor: the system's own answer (GetFinalPathNameByHandleW)
// fails under Wine past 260 characters. A held directory can't be renamed,
// so the path stays its own while it is open. Forgotten when it closes.
void RememberPath(int fd, const std::string& full);
void ForgetPath(int fd);
// The identity of a noted descriptor, once told (NoteIdentity): an open
// file's never changes, and Wine takes long to tell the volume's serial.
std::optional<FileIdentity> NotedIdentity(int fd);
void NoteIdentity(int fd, const FileIdentity& identity);
// The full path (without prefix) of the file or directory fd is open on:
// the one noted, while fd still has the handle it was noted with, else the
// one the system gives; nullopt when neither is known.
std::optional<std::string> PathOfDescriptor(int fd);
// The full path of the entry name of the directory directoryFd is open on.
std::optional<std::string> PathBelow(int directoryFd, std::string_view name);
// How a name below a directory handle is opened: the access asked for, what
// others may do meanwhile, NtCreateFile's options (FILE_OPEN_REPARSE_POINT
// and synchronous I/O are always added) and its disposition.
struct OpenBelowHow {
  ACCESS_MASK access = 0;
  ULONG share = 0;
  ULONG options = 0;
  ULONG disposition = FILE_OPEN;
  ULONG attributes = 0;  // of a file created
};

// Opens name, one component (no "\", "/" or ":", not "." or ".."), in the
// directory open at directory, never through a reparse point. nullptr on
// failure, with errno set and status, when given, the system's own code.
HANDLE OpenBelow(HANDLE directory, std::wstring_view name, const OpenBelowHow& how, NTSTATUS* status = nullptr);
HANDLE OpenBelow(int directoryFd, const std::string& name, const OpenBelowHow& how, NTSTATUS* status = nullptr);

// handle, or, when it is open on a reparse point (a link is the entry
// itself, and no file to read or hold), nullptr with the handle closed and
// errno ELOOP, as an open without following a link gives on POSIX.
HANDLE NoReparsePoint(HANDLE handle);

// The status of an open handle; nullopt with errno set.
std::optional<FileStatus> StatusOfHandle(HANDLE handle);

// Marks the name handle was opened by for deletion, by the handle alone (no
// name is looked up again): at once where the system takes POSIX semantics,
// else when the last handle on it is closed. 0 or the errno.
int MarkForDeletion(HANDLE handle);

// FILETIME's 100 ns steps since 1601 for seconds and nanoseconds since
// 1970, and back.
FILETIME FileTimeOf(std::int64_t seconds, std::uint32_t nanos);
std::pair<std::int64_t, std::uint32_t> MomentOf(const FILETIME& time);


}  // namespace host::windows
