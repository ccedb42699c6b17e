// The scratch file on Windows: a temporary file in the user's temporary
// directory, which only the user writes, opened with no sharing (no other
// process can open it while it lives; a program it is handed to gets a
// duplicate of the handle) and deleted when its last handle is closed.
#include "host/scratch_file.h"

#include <fcntl.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "host/windows/handle_below.h"
#include "host/windows/native_path.h"

namespace host {

namespace {

// Names tried before giving up: another file's name is never opened.
constexpr int kTries = 16;

}  // namespace

UniqueFd MakeScratchFile(const char* label) {
  static std::atomic<unsigned> made{0};
  wchar_t directory[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, directory);
  if (length == 0 || length > MAX_PATH) {
    errno = ENOENT;
    return UniqueFd();
  }
  for (int i = 0; i < kTries; ++i) {
    const std::wstring path = std::wstring(directory, length) + windows::Wide(label) + L"-" +
                              std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64()) +
                              L"-" + std::to_wstring(made.fetch_add(1)) + L".tmp";
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE,
                                      nullptr);
    if (handle != INVALID_HANDLE_VALUE) return windows::DescriptorOfHandle(handle, _O_RDWR);
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  errno = windows::ErrnoOfLastError();
  return UniqueFd();
}

}  // namespace host
