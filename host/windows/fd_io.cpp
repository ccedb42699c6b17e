// Looping writes and reads on the C library's descriptors, by the handles
// under them where an offset is given.
#include "host/fd_io.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "host/windows/handle_below.h"
#include "host/windows/native_path.h"

namespace host {

namespace {

// The most one call moves: the system counts bytes in 32 bits.
constexpr std::size_t kLargestCall = 1u << 30;

using windows::HandleOf;

OVERLAPPED At(std::uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

// A read or write at an offset moves the file pointer of a handle opened
// for synchronous use; this puts it back where the descriptor had it. (Two
// threads reading one descriptor by offset while a third reads it in
// sequence would still race: nothing here does.)
class OffsetKept {
 public:
  explicit OffsetKept(int fd) : fd_(fd), offset_(_lseeki64(fd, 0, SEEK_CUR)) {}
  ~OffsetKept() {
    if (offset_ >= 0) _lseeki64(fd_, offset_, SEEK_SET);
  }
  OffsetKept(const OffsetKept&) = delete;
  OffsetKept& operator=(const OffsetKept&) = delete;

 private:
  int fd_;
  long long offset_;
};

}  // namespace

bool WriteAll(int fd, const void* data, std::size_t size, std::size_t* written) {
  const char* bytes = static_cast<const char*>(data);
  std::size_t done = 0;
  bool ok = true;
  while (done < size) {
    const int count = _write(fd, bytes + done, static_cast<unsigned>(std::min(size - done, kLargestCall)));
    if (count <= 0) {
      if (count == 0) errno = EIO;  // no progress and no error: give up instead of spinning
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(count);
  }
  if (written != nullptr) *written = done;
  return ok;
}

bool WriteAllAt(int fd, const void* data, std::size_t size, std::uint64_t offset) {
  const OffsetKept kept(fd);
  const char* bytes = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < size) {
    OVERLAPPED at = At(offset + done);
    DWORD count = 0;
    if (!WriteFile(HandleOf(fd), bytes + done, static_cast<DWORD>(std::min(size - done, kLargestCall)), &count,
                   &at) ||
        count == 0) {
      errno = count == 0 && GetLastError() == ERROR_SUCCESS ? EIO : windows::ErrnoOfLastError();
      return false;
    }
    done += count;
  }
  return true;
}

std::ptrdiff_t ReadSome(int fd, char* buffer, std::size_t size) {
  return _read(fd, buffer, static_cast<unsigned>(std::min(size, kLargestCall)));
}

std::ptrdiff_t ReadAt(int fd, char* buffer, std::size_t size, std::uint64_t offset) {
  const OffsetKept kept(fd);
  OVERLAPPED at = At(offset);
  DWORD count = 0;
  if (ReadFile(HandleOf(fd), buffer, static_cast<DWORD>(std::min(size, kLargestCall)), &count, &at)) return count;
  if (GetLastError() == ERROR_HANDLE_EOF) return 0;
  errno = windows::ErrnoOfLastError();
  return -1;
}

bool IsOpenForWriting(int fd) {
  // A write of no bytes is refused exactly when the handle may not write.
  HANDLE handle = HandleOf(fd);
  DWORD count = 0;
  return handle != INVALID_HANDLE_VALUE && WriteFile(handle, "", 0, &count, nullptr);
}

void CutFileBack(int fd, std::size_t bytes) {
  if (GetFileType(HandleOf(fd)) != FILE_TYPE_DISK) return;
  const long long end = _lseeki64(fd, 0, SEEK_CUR);
  if (end >= static_cast<long long>(bytes)) _chsize_s(fd, end - static_cast<long long>(bytes));
}

bool CutFileTo(int fd, std::uint64_t length) {
  const long long size = static_cast<long long>(length);
  if (_chsize_s(fd, size) != 0) return false;
  return _lseeki64(fd, size, SEEK_SET) >= 0;
}

bool SkipAhead(int fd, std::uint64_t bytes) { return _lseeki64(fd, static_cast<long long>(bytes), SEEK_CUR) >= 0; }

bool SyncToDisk(int fd) {
  if (FlushFileBuffers(HandleOf(fd))) return true;
  errno = windows::ErrnoOfLastError();
  return false;
}

}  // namespace host
