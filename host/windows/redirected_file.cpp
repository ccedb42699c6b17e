// Redirection files on Windows: opened by their long path without following
// reparse points, as descriptors of the C library over the handles.
#include "host/redirected_file.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>

#include "host/windows/native_path.h"

namespace host {

namespace {

// The null device is no file of a directory: its name is opened as it is.
std::wstring SystemName(const std::string& hostPath) {
  return hostPath == NullDevicePath() ? L"NUL" : windows::LongPath(hostPath);
}

UniqueFd DescriptorOf(HANDLE handle, int flags) {
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) CloseHandle(handle);
  return UniqueFd(fd);
}

// True when what was opened is a reparse point (a link), by its handle or
// by its directory's listing, where alone Wine tells a link to a file.
bool IsReparsePoint(HANDLE handle, const std::string& hostPath) {
  if (GetFileType(handle) != FILE_TYPE_DISK) return false;
  std::optional<windows::HandleFacts> facts = windows::FactsOfHandle(handle);
  if (!facts) return true;
  return (facts->attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
         windows::ListedAsReparsePoint(windows::FullPath(hostPath));
}

bool CutToNothing(HANDLE handle) {
  if (GetFileType(handle) != FILE_TYPE_DISK) return true;  // a device: nothing to cut
  LARGE_INTEGER start{};
  return SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) && SetEndOfFile(handle);
}

}  // namespace

std::string NullDevicePath() { return "NUL"; }

UniqueFd OpenInputFile(const std::string& hostPath) {
  HANDLE handle = CreateFileW(SystemName(hostPath).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = windows::ErrnoOfLastError();
    return UniqueFd();
  }
  return DescriptorOf(handle, _O_RDONLY);
}

UniqueFd OpenOutputFile(const std::string& hostPath, bool append) {
  // Appending, the system puts every write at the end.
  const DWORD access = append ? FILE_APPEND_DATA | SYNCHRONIZE : GENERIC_WRITE;
  HANDLE handle = CreateFileW(SystemName(hostPath).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = windows::ErrnoOfLastError();
    return UniqueFd();
  }
  // Judged before a byte changes: a link at the name is never written through.
  if (IsReparsePoint(handle, hostPath)) {
    CloseHandle(handle);
    errno = ELOOP;
    return UniqueFd();
  }
  if (!append && !CutToNothing(handle)) {
    errno = windows::ErrnoOfLastError();
    CloseHandle(handle);
    return UniqueFd();
  }
  return DescriptorOf(handle, _O_WRONLY | (append ? _O_APPEND : 0));
}

}  // namespace host
