// The central directory, found from the end record and read as a stream
// through a bounded window: one entry at a time, never the whole list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zipread/archive_file.h"
#include "zipread/archive_reader.h"

namespace zipread {

// Where the central directory lies in the file.
struct CentralLayout {
  std::uint64_t start = 0;       // its first record
  std::uint64_t size = 0;
  std::uint64_t entryCount = 0;  // as the end record declares
  std::uint64_t shift = 0;       // bytes before the archive proper, added to every offset it names
  std::uint64_t commentOffset = 0;  // the archive comment after the end record
  std::uint16_t commentLength = 0;
};

// Finds the end record and from it the central directory. Oddities that
// don't stop reading (bytes after the end record, bytes before the archive)
// are added to warnings. nullopt with error set when no usable end record
// is found.
std::optional<CentralLayout> LocateCentralDirectory(const ArchiveFile& file, std::vector<std::string>& warnings,
                                                    std::string& error);

// The entries of the central directory in order.
class CentralCursor {
 public:
  CentralCursor(const ArchiveFile& file, const CentralLayout& layout);

  // The next entry; nullopt at the end of the directory or at a damaged
  // record (then damaged() is true).
  std::optional<ArchiveEntry> Next();
  bool damaged() const { return damaged_; }

 private:
  ReadWindow window_;
  CentralLayout layout_;
  std::uint64_t position_;
  std::uint64_t index_ = 0;
  bool damaged_ = false;
};

}  // namespace zipread
