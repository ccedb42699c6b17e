// The file system's clock on Windows: the change time of a hidden file made
// in the directory and deleted when closed; the step of the system's timer,
// which stamps file times.
#include <atomic>
#include <string>

#include "host/change_time.h"
#include "host/windows/handle_below.h"

namespace host {

namespace {

// Names tried for the clock's file before the system's clock is taken.
constexpr int kClockFileTries = 16;
// Where the timer can't be asked: the step it takes by default, 15.625 ms.
constexpr long long kDefaultTimerStep = 15'625'000;

timespec SystemNow() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return windows::TimeOfFileTime((static_cast<LONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
}

}  // namespace

long long FileClockStep() {
  DWORD adjustment = 0, increment = 0;
  BOOL disabled = FALSE;
  if (!GetSystemTimeAdjustment(&adjustment, &increment, &disabled) || increment == 0) return kDefaultTimerStep;
  return static_cast<long long>(increment) * 100;
}

// A name no one else uses makes the file; a name taken tries the next.
timespec FileSystemNow(int directoryFd, int) {
  static std::atomic<unsigned> made{0};
  const windows::OpenBelowHow how{FILE_READ_ATTRIBUTES | DELETE, 0, FILE_NON_DIRECTORY_FILE | FILE_DELETE_ON_CLOSE,
                                  FILE_CREATE, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY};
  for (int i = 0; i < kClockFileTries; ++i) {
    const std::wstring name = L".trovex-clock-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(made.fetch_add(1));
    NTSTATUS status = 0;
    const HANDLE marker = windows::OpenBelow(windows::HandleOf(directoryFd), name, how, &status);
    if (marker == nullptr) {
      if (status == static_cast<NTSTATUS>(0xC0000035L)) continue;  // STATUS_OBJECT_NAME_COLLISION
      break;
    }
    const std::optional<FileStatus> made = windows::StatusOfHandle(marker);
    CloseHandle(marker);
    if (made) return made->changed;
    break;
  }
  return SystemNow();
}

}  // namespace host
