// File sizes through the DOS directory search, and the space test of an update.
#include "common/file_size.h"

#include "host/dos_path.h"
#include "host/dos_search.h"

namespace common {

long long FileSizeOrZero(std::string_view dosName) {
  host::DosSearch search;
  if (!search.First(dosName, host::kReadOnly | host::kArchive)) return 0;
  return search.Entry().size;
}

bool EnoughSpaceToUpdate(std::string_view archiveDosName) {
  const long long freeBytes = host::FreeBytes(host::CurrentDrive());
  const long long archiveSize = FileSizeOrZero(archiveDosName);
  return archiveSize <= freeBytes;
}

}  // namespace common
