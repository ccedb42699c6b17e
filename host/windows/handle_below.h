// What the Windows sides of the walk below a held directory, the held file,
// the file system's clock and the hand-over share: the handle under a
// descriptor and back, files opened relative to a directory handle by one
// exact component (NtCreateFile with the directory as the root of the
// name: what openat is on POSIX, and it works the same under Wine), their
// status, and their erase through a handle.
#pragma once

#include <windows.h>
#include <winternl.h>

#include <optional>
#include <string_view>

#include "host/entry_at.h"
#include "host/unique_fd.h"

namespace host::windows {

HANDLE HandleOf(int fd);
// A descriptor wrapping handle, which it then owns; the handle is closed
// when none can be made. Not valid() then, with errno set.
UniqueFd DescriptorOfHandle(HANDLE handle, int flags);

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

// A time of the file system (100 ns steps since 1601) as POSIX time.
timespec TimeOfFileTime(LONGLONG fileTime);

// Marks the name handle was opened by for deletion, by the handle alone (no
// name is looked up again): at once where the system takes POSIX semantics,
// else when the last handle on it is closed. 0 or the errno.
int MarkForDeletion(HANDLE handle);

}  // namespace host::windows
