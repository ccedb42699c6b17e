// The DOS attributes and the three times of a restored file, set by its
// handle; Windows keeps no Unix permission bits and gives no owners here.
#include "host/restored_metadata.h"

#include "host/windows/native_path.h"

namespace host {

namespace {

LARGE_INTEGER TimeValue(const FileMoment& moment) {
  const FILETIME time = windows::FileTimeOf(moment.seconds, moment.nanos);
  LARGE_INTEGER value;
  value.LowPart = time.dwLowDateTime;
  value.HighPart = static_cast<LONG>(time.dwHighDateTime);
  return value;
}

}  // namespace

int RestoreMetadata(int fd, const RestoredMetadata& metadata) {
  // A handle of its own that may write the attributes (a held directory's
  // may not), to the very file fd is open on.
  HANDLE handle = ReOpenFile(windows::HandleOf(fd), FILE_WRITE_ATTRIBUTES | FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
  if (handle == INVALID_HANDLE_VALUE) return windows::ErrnoOfLastError();
  FILE_BASIC_INFO info{};  // a time of 0 stays as it is
  int error = 0;
  if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &info, sizeof info)) error = windows::ErrnoOfLastError();
  info.LastWriteTime = TimeValue(metadata.modified);
  if (metadata.hasNtfsTimes) {
    info.LastAccessTime = TimeValue(metadata.accessed);
    info.CreationTime = TimeValue(metadata.created);
  }
  if (metadata.setAttributes) {
    const DWORD kept = info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    const DWORD wanted = kept | metadata.dosAttributes;
    info.FileAttributes = wanted == 0 ? FILE_ATTRIBUTE_NORMAL : wanted;
  } else {
    info.FileAttributes = 0;  // as they are
  }
  if (error == 0 && !SetFileInformationByHandle(handle, FileBasicInfo, &info, sizeof info)) {
    error = windows::ErrnoOfLastError();
  }
  CloseHandle(handle);
  return error;
}

int SetPermissionBits(int, std::uint32_t) { return 0; }

std::uint32_t NewFilePermissionBits() { return 0666; }

bool MayGiveOwners() { return false; }

}  // namespace host
