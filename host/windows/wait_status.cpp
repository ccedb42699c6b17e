// A child's ending on Windows: its exit code, or 128 + SIGINT for a console
// program ended by Ctrl+C or Ctrl+Break, as the shell tells a signal.
#include "host/wait_status.h"

#include <windows.h>

#include <csignal>

namespace host {

namespace {

// The exit code of a console program that a Ctrl+C or Ctrl+Break ended.
constexpr DWORD kEndedByControlC = 0xC000013A;  // STATUS_CONTROL_C_EXIT

}  // namespace

std::optional<int> ExitStatusOf(int exitCode) {
  if (static_cast<DWORD>(exitCode) == kEndedByControlC) return 128 + SIGINT;
  return exitCode;
}

std::optional<int> WaitForExit(pid_t pid) {
  const HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return std::nullopt;
  DWORD code = 0;
  const bool ended = WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0 && GetExitCodeProcess(process, &code);
  CloseHandle(process);
  if (!ended) return std::nullopt;
  return ExitStatusOf(static_cast<int>(code));
}

}  // namespace host
