// The console control handler: Ctrl+C, Ctrl+Break, the console's closing,
// logoff and shutdown run the cleanup on the handler's thread, then the
// default handler ends the process as it would have.
#include "host/interrupt_hook.h"

#include <atomic>
#include <optional>
#include <string>

#include "host/windows/native_path.h"

namespace host {

namespace {

std::atomic<void (*)()> installedCleanup{nullptr};

BOOL WINAPI OnControl(DWORD) {
  if (void (*cleanup)() = installedCleanup.exchange(nullptr)) cleanup();
  return FALSE;
}

}  // namespace

void OnInterrupt(void (*cleanup)()) {
  void (*none)() = nullptr;
  if (installedCleanup.compare_exchange_strong(none, cleanup)) SetConsoleCtrlHandler(OnControl, TRUE);
}

// Files open for writing are removed once their handles close, at the
// process's end: they were opened to allow it.
void RemoveInHandler(int directoryFd, const char* path) {
  const std::optional<std::string> full =
      directoryFd < 0 ? std::optional<std::string>(windows::FullPath(path)) : windows::PathBelow(directoryFd, path);
  if (full) DeleteFileW(windows::LongPath(*full).c_str());
}

}  // namespace host
