// What an extractor gives back to a file or directory it made, and the
// permissions of files this system makes. Each host applies what it keeps:
// a POSIX host the permission bits, the owner and the modification time;
// Windows the DOS attributes and the modification, access and creation
// times.
#pragma once

#include <cstdint>

#include "host/file_record.h"

namespace host {

struct RestoredMetadata {
  bool setPermissions = true;       // false: the permission bits stay as they are
  std::uint32_t permissionBits = 0;
  bool setAttributes = true;        // false: the DOS attributes stay as they are
  std::uint8_t dosAttributes = 0;   // read-only, hidden, system, archive (host::DosAttribute)
  FileMoment modified;
  bool hasNtfsTimes = false;        // accessed and created hold the archive's times
  FileMoment accessed;
  FileMoment created;
  bool setOwner = false;            // given back only where the host lets it (MayGiveOwners)
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;
};

// Applies metadata to the open file or directory fd. A failure to give the
// owner is none: the file is whole with another owner. 0 or the errno.
int RestoreMetadata(int fd, const RestoredMetadata& metadata);

// Sets the permission bits of fd where the host has them; 0 or the errno.
int SetPermissionBits(int fd, std::uint32_t bits);

// The permission bits a new file gets: 0666 less the umask where there is one.
std::uint32_t NewFilePermissionBits();

// True when this process may give files to other owners (root).
bool MayGiveOwners();

}  // namespace host
