// What an archive does not keep of a file: extended attributes, access
// control lists, a second name (a hard link, stored as a copy of its own),
// the set-user-ID, set-group-ID and sticky bits. The archiver notes them as
// it meets them and ends its run with one notice line, so nobody takes the
// archive for a copy of all of it; the archive check notes them of the
// files it proves, which the shrink erases.
#pragma once

#include <sys/stat.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

enum UnkeptKind : std::uint8_t {
  kUnkeptAttributes = 1 << 0,
  kUnkeptAcl = 1 << 1,
  kUnkeptHardLink = 1 << 2,
  kUnkeptModeBits = 1 << 3,
};

// The kinds among the extended attributes of an open file or directory.
// A security label is left out: the system gives one to every new file.
// Throws std::bad_alloc when memory runs short, in the system too.
std::uint8_t AttributeKinds(int fd);

// The kinds a status shows: a file of more than one name, the special mode bits.
std::uint8_t StatusKinds(const struct stat& st);

// True when the open file or directory has an access control list that
// may grant more than its mode bits show. NFS version 4 shows a list of
// its own form on every file, which is not read: it counts as one.
bool HasAccessList(int fd);

// Counts the files of each kind met in a run.
class UnkeptTally {
 public:
  void Add(std::uint8_t kinds);
  // Adds what another tally counted (one of another thread).
  void Add(const UnkeptTally& other);
  // "not kept in the archive: ..." naming each kind met and how many files
  // had it; empty when there were none.
  std::string Notice() const;

 private:
  std::array<std::size_t, 4> counts_{};
};

}  // namespace host
