// A file's identity: what tells two names of one file from two files. On a
// POSIX host the device and inode, on Windows the volume serial number and
// the file index.
#pragma once

#include <cstdint>

namespace host {

struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

}  // namespace host
