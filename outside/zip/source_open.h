// Opening what the walk found, at any depth: a path past the system's path
// limit is taken one directory at a time, never through a link.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace zipio {

// Opens a walked file for reading, refusing a link in its place. Returns a
// descriptor the caller closes, or -1 with errno set. Thread-safe.
int OpenSourceFile(const std::string& hostPath);

// Reads the target of a walked link into buffer, as readlink does.
ssize_t ReadSourceLink(const std::string& hostPath, char* buffer, std::size_t size);

}  // namespace zipio
