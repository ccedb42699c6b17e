// Sizes of files and the free-space test before an archive update.
#pragma once

#include <string_view>

namespace common {

// The size of the first entry a directory search for the DOS name finds
// under the search attributes read-only and archive (0x21): ordinary files
// only, no hidden files or directories. 0 on any lookup error.
long long FileSizeOrZero(std::string_view dosName);

// The free bytes of the current drive (read first), then FileSizeOrZero of
// the archive; true when the size is not greater than the free bytes. A
// free-space query that fails (-1) gives false.
bool EnoughSpaceToUpdate(std::string_view archiveDosName);

}  // namespace common
