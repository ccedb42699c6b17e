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
  std::uint64_t recordsStart = 0;  // the ZIP64 end record, or the end record when there is none
  std::uint64_t archiveEnd = 0;    // past the end record's comment
  bool spanningMarker = false;     // the file starts with the 4-byte marker of a one-piece split archive
  std::uint64_t commentOffset = 0;  // the archive comment after the end record
  std::uint16_t commentLength = 0;
};

struct DirectoryLookup {
  std::optional<CentralLayout> layout;
  std::string error;        // when there is no layout
  bool salvageable = true;  // false: the file is one part of a split archive, whose entries it can't all hold
};

// Finds the end record and from it the central directory. Of the end
// records in the tail (a comment may hold more), the one whose comment
// ends at the end of the file and whose directory agrees with the local
// headers wins, the first of them in the file when several do (the others
// then lie in its comment); else the last that agrees. Oddities that don't
// stop reading (bytes after the end record, bytes before the archive) are
// added to warnings.
DirectoryLookup LocateCentralDirectory(const ArchiveFile& file, std::vector<std::string>& warnings);

// The entries of the central directory in order.
class CentralCursor {
 public:
  CentralCursor(const ArchiveFile& file, const CentralLayout& layout);

  // The next entry; nullopt at the end of the directory or at a damaged
  // record (then damaged() is true). storedName, when given, gets the
  // name's bytes as the record holds them.
  std::optional<ArchiveEntry> Next(std::string* storedName = nullptr);
  bool damaged() const { return damaged_; }

 private:
  ReadWindow window_;
  CentralLayout layout_;
  std::uint64_t position_;
  std::uint64_t index_ = 0;
  bool damaged_ = false;
};

}  // namespace zipread
