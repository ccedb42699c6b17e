// A file's identity: what tells two names of one file from two files. On a
// POSIX host the device and inode, on Windows the volume serial number and
// the file index.
#pragma once

#include <cerrno>
#include <cstdint>

// The errno of a file or directory that is not the one it was taken for
// (another identity by now). Windows' C runtime has no ESTALE: it gets a
// number of its own there, past the ones it has.
#ifndef ESTALE
#define ESTALE 160
#endif

namespace host {

struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

}  // namespace host
