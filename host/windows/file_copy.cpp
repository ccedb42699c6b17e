// Copies by handles: the bytes, and the attributes that stand for a file's
// access in the DOS view.
#include "host/file_copy.h"

#include <fcntl.h>

#include <cerrno>

#include "host/copy_bytes.h"
#include "host/windows/native_path.h"

namespace host {

namespace {

constexpr DWORD kDosAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

}  // namespace

int CopyContent(int in, int out) { return CopyBytes(in, out); }

int CopyAccess(int in, int out) {
  FILE_BASIC_INFO from;
  FILE_BASIC_INFO to;
  if (!GetFileInformationByHandleEx(windows::HandleOf(in), FileBasicInfo, &from, sizeof from) ||
      !GetFileInformationByHandleEx(windows::HandleOf(out), FileBasicInfo, &to, sizeof to)) {
    return windows::ErrnoOfLastError();
  }
  to.FileAttributes = (to.FileAttributes & ~kDosAttributes) | (from.FileAttributes & kDosAttributes);
  if (to.FileAttributes == 0) to.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  // Times stay as they are: zero leaves each unchanged.
  to.CreationTime.QuadPart = to.LastAccessTime.QuadPart = to.LastWriteTime.QuadPart = to.ChangeTime.QuadPart = 0;
  return SetFileInformationByHandle(windows::HandleOf(out), FileBasicInfo, &to, sizeof to) ? 0
                                                                                           : windows::ErrnoOfLastError();
}

// Windows has no mode bits: who may open a file is its access list's
// matter (DropInheritedAcl).
int MakeOwnerOnly(int) { return 0; }

UniqueFd ShareForWriting(int fd) {
  // Reading alone: a writer that shares no writing (cmd.exe's redirection)
  // opens it all the same.
  HANDLE handle = ReOpenFile(windows::HandleOf(fd), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
  if (handle == INVALID_HANDLE_VALUE) return errno = windows::ErrnoOfLastError(), UniqueFd();
  return UniqueFd(windows::DescriptorOf(handle, _O_RDONLY | _O_BINARY));
}

bool TryLockExclusive(int fd) {
  // One byte far past any end the file reaches: a lock on Windows keeps
  // others from its bytes, and the script's must stay open to the
  // interpreter that writes and reads it.
  OVERLAPPED at{};
  at.Offset = 0xFFFFFFFE;
  at.OffsetHigh = 0x7FFFFFFF;
  return LockFileEx(windows::HandleOf(fd), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at);
}

}  // namespace host
