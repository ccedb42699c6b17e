// Opening a file for reading by its host path without following a link,
// and what an open descriptor is: what a reader of a file made by this
// system needs before it trusts the bytes.
#pragma once

#include <string>

#include "host/unique_fd.h"

namespace host {

// Opens hostPath for reading, never through a link at its last component,
// without blocking on a FIFO or a lock, and not inherited by programs
// started later. Not valid() on failure, with errno set.
UniqueFd OpenForReadingNoFollow(const std::string& hostPath);

// True when fd is open on a regular file.
bool IsRegularFile(int fd);

// A second descriptor of what fd is open on, not inherited by programs
// started later; not valid() on failure, with errno set.
UniqueFd DuplicateDescriptor(int fd);

}  // namespace host
