// The walk of the central directory made when an archive is opened: every
// record readable, the entry count the end record declares, each local
// header where its record points and naming the same entry, no two
// entries' bytes shared, and the bytes of the file that no entry, no
// directory record and no end record accounts for (a self-extractor,
// damage, or data another tool hid there), which an update would drop.
#pragma once

#include <cstdint>
#include <string>

#include "zipread/archive_file.h"
#include "zipread/central_directory.h"

namespace zipread {

struct DirectoryFindings {
  // Why the directory can't be walked to its end or miscounts its entries:
  // the entries are then salvaged from the local headers.
  std::string damage;
  // Why no entry of the archive may be read: entries share bytes (the many
  // entries of a zip bomb made of one compressed stream), or a local header
  // names another entry than its record (other readers would restore
  // another file).
  std::string refusal;
  std::uint64_t unreadableEntries = 0;  // records pointing where no local header is, or data past the file's end
  std::uint64_t unaccountedBytes = 0;
};

DirectoryFindings CheckDirectory(const ArchiveFile& file, const CentralLayout& layout);

}  // namespace zipread
