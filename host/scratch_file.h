// A file for what one process hands over to a program it starts (the
// check's proof, read by the erase's interpreter): no other process can open
// it, and it is gone when the last descriptor on it is closed. On POSIX a
// memory file (memfd_create); on Windows a temporary file in the user's own
// temporary directory, opened with no sharing and deleted on close.
#pragma once

#include "host/unique_fd.h"

namespace host {

// An empty scratch file open for reading and writing, not inherited by
// programs started later (hand it over with HandedDescriptors). label names
// it where the system shows names. Not valid() on failure, with errno set
// (ENOMEM when memory ran out).
UniqueFd MakeScratchFile(const char* label);

}  // namespace host
