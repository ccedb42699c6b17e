// What a file is, as the steps of a shrink look at it: its kind, identity,
// size, times and who may reach it, from an open descriptor or a path.
#pragma once

#include <time.h>

#include <cstdint>
#include <optional>
#include <string>

#include "host/file_identity.h"

namespace host {

enum class FileType : std::uint8_t { kRegular, kDirectory, kLink, kOther };

struct FileStatus {
  FileType type = FileType::kOther;
  FileIdentity identity;
  // The POSIX mode, type bits included (a POSIX host only; 0 on Windows).
  std::uint32_t mode = 0;
  // The file system's attributes (Windows only; 0 on a POSIX host).
  std::uint32_t attributes = 0;
  std::uint64_t size = 0;
  std::uint64_t allocatedBytes = 0;  // the blocks it takes on the disk
  std::uint64_t links = 0;           // its names
  timespec modified{};
  timespec changed{};                // the status change time, on Windows the change time
  // The file belongs to the user this process runs as (its effective user,
  // on Windows its owner is the user's or the default owner of what it makes).
  bool ownedByCurrentUser = false;
  // Anyone but its owner is given access by the mode bits (never on Windows,
  // whose access lists say it).
  bool othersMayAccess = false;

  bool SameFileAs(const FileStatus& other) const { return identity == other.identity; }
};

// The status of what fd is open on; nullopt with errno set.
std::optional<FileStatus> StatusOf(int fd);

// The status of what hostPath names, a link at its last component itself
// (followLink false) or what it leads to; nullopt with errno set.
std::optional<FileStatus> StatusOfPath(const std::string& hostPath, bool followLink);

}  // namespace host
