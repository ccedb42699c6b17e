// Opening a file for reading by its host path without following a link,
// and what an open descriptor is: what a reader of a file made by this
// system needs before it trusts the bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/unique_fd.h"

namespace host {

// Opens hostPath for reading, never through a link at its last component,
// without blocking on a FIFO or a lock, and not inherited by programs
// started later. Not valid() on failure, with errno set.
UniqueFd OpenForReadingNoFollow(const std::string& hostPath);

// Opens hostPath for reading as a viewer or an archive reader does: through
// a link, since nothing is entered or erased by it, otherwise as above.
// Not valid() on failure, with errno set.
UniqueFd OpenForReading(const std::string& hostPath);

// The size of the regular file fd is open on; nullopt when it is none, with
// errno EISDIR for a directory and ENXIO for a FIFO, device or socket.
std::optional<std::uint64_t> RegularFileSize(int fd);

// True when fd is open on a regular file.
bool IsRegularFile(int fd);

// A path that reaches the file fd is open on itself, so that a reader
// opening it by path can't be handed another file put at its name since:
// /proc/self/fd/N on Linux, the path the system gives the handle on
// Windows; fallback where the system gives none.
std::string PathOfOpenFile(int fd, const std::string& fallback);

// A second descriptor of what fd is open on, not inherited by programs
// started later; not valid() on failure, with errno set.
UniqueFd DuplicateDescriptor(int fd);

}  // namespace host
