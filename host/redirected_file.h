// The files a command line's "<", ">" and ">>" name, opened for the
// interpreter: reading what is there, and writing never through a link at
// the name nor into a file someone else planted where others may write.
#pragma once

#include <string>

#include "host/unique_fd.h"

namespace host {

// The null device's host path.
std::string NullDevicePath();

// Opens hostPath for reading, not inherited by programs started later. Not
// valid() on failure, with errno set.
UniqueFd OpenInputFile(const std::string& hostPath);

// Opens an output file for writing, or creates it, never through a link
// (a reparse point on Windows) at its last component, not inherited by
// programs started later; the file is cut to nothing unless append, and
// then written at its end. On POSIX, in a directory that others may write
// to, an existing regular file of another user is refused (EACCES) before a
// byte of it changes, as the kernel's protected_regular rule does: whoever
// runs this, root too, must not write into a file someone else planted
// there. Not valid() on failure, with errno set.
UniqueFd OpenOutputFile(const std::string& hostPath, bool append);

}  // namespace host
