// The DOS attributes and the three times of a restored file, set by its
// handle; Windows keeps no Unix permission bits and gives no owners here.
#include "host/restored_metadata.h"

#include "host/windows/handle_below.h"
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

// Fills info, as read from the file or directory, with what metadata gives
// it; a time of 0 stays as it is.
void Apply(const RestoredMetadata& metadata, FILE_BASIC_INFO& info) {
  info.ChangeTime.QuadPart = 0;
  info.LastWriteTime = TimeValue(metadata.modified);
  if (metadata.hasNtfsTimes) {
    info.LastAccessTime = TimeValue(metadata.accessed);
    info.CreationTime = TimeValue(metadata.created);
  } else {
    info.LastAccessTime.QuadPart = 0;
    info.CreationTime.QuadPart = 0;
  }
  if (metadata.setAttributes) {
    const DWORD wanted = (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) | metadata.dosAttributes;
    info.FileAttributes = wanted == 0 ? FILE_ATTRIBUTE_NORMAL : wanted;
  } else {
    info.FileAttributes = 0;  // as they are
  }
}

int SetBasicInformation(HANDLE handle, const RestoredMetadata& metadata) {
  FILE_BASIC_INFO info{};
  if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &info, sizeof info)) return windows::ErrnoOfLastError();
  Apply(metadata, info);
  return SetFileInformationByHandle(handle, FileBasicInfo, &info, sizeof info) ? 0 : windows::ErrnoOfLastError();
}

}  // namespace

int RestoreMetadata(int fd, const RestoredMetadata& metadata) {
  // A file written through fd may write its attributes by it; a held
  // directory's handle may not, and a handle of its own to the very same
  // directory is opened for it.
  if (SetBasicInformation(windows::HandleOf(fd), metadata) == 0) return 0;
  HANDLE handle = ReOpenFile(windows::HandleOf(fd), FILE_WRITE_ATTRIBUTES | FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
  if (handle == INVALID_HANDLE_VALUE) return windows::ErrnoOfLastError();
  const int error = SetBasicInformation(handle, metadata);
  CloseHandle(handle);
  return error;
}

int SetPermissionBits(int, std::uint32_t) { return 0; }

std::uint32_t NewFilePermissionBits() { return 0666; }

bool MayGiveOwners() { return false; }

}  // namespace host
