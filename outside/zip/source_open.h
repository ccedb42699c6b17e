// Opening what the walk found, at any depth: a path past the system's path
// limit is taken one directory at a time, never through a link.
#pragma once

#include <optional>
#include <string>

#include "host/unique_fd.h"

namespace zipio {

// Opens a walked file for reading, refusing a link in its place. Not
// valid() on failure, with errno set. Thread-safe.
host::UniqueFd OpenSourceFile(const std::string& hostPath);

// The target of a walked link; nullopt with errno set.
std::optional<std::string> ReadSourceLink(const std::string& hostPath);

}  // namespace zipio
