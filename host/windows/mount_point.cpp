// Mount roots on Windows: a volume mounted in a folder, like a junction, is
// a directory reparse point of the mount-point kind. The walks never enter
// a reparse point anyway; this tells them why.
#include "host/mount_point.h"

#include "host/windows/native_path.h"

namespace host {

namespace {

bool IsMountRootAt(const std::string& directory, const char* name) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW(windows::LongPath(directory + "\\" + name).c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
         (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && found.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT;
}

}  // namespace

bool IsMountRoot(int directoryFd, const char* name) {
  std::optional<std::string> directory = windows::PathOfDescriptor(directoryFd);
  return directory && IsMountRootAt(*directory, name);
}

bool IsMountRootInCurrentDirectory(const char* name) { return IsMountRootAt(windows::CurrentPath(), name); }

}  // namespace host
