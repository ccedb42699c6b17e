// Child processes through CreateProcessW: the words joined into the one
// command line a Windows program gets, the standard streams as inherited
// handles, and a wait for the end.
#include "host/child_process.h"

#include <io.h>

#include "host/dos_quote.h"
#include "host/windows/native_path.h"

namespace host {

namespace {

// The words as one command line, each quoted as the C runtime splits it.
std::wstring CommandLine(const std::string& hostPath, const std::vector<std::string>& arguments) {
  std::string line = QuoteProgramWord(hostPath);
  for (const std::string& argument : arguments) line += " " + QuoteProgramWord(argument);
  return WideText(line);
}

// An inheritable copy of the handle under descriptor fd, for a child's
// standard stream; closed when it goes. Holds none when fd is closed.
class InheritedHandle {
 public:
  explicit InheritedHandle(int fd) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    const HANDLE process = GetCurrentProcess();
    if (handle == INVALID_HANDLE_VALUE ||
        !DuplicateHandle(process, handle, process, &copy_, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
      copy_ = nullptr;
    }
  }
  ~InheritedHandle() {
    if (copy_ != nullptr) CloseHandle(copy_);
  }
  InheritedHandle(const InheritedHandle&) = delete;
  InheritedHandle& operator=(const InheritedHandle&) = delete;
  HANDLE get() const { return copy_; }

 private:
  HANDLE copy_ = nullptr;
};

// Ctrl+C and Ctrl+Break reach every program of the console: the program
// started takes them as it will, and this one waits for its end instead of
// ending first.
BOOL WINAPI WaitOutInterrupts(DWORD event) { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT; }

// While it lives, the console's interrupts don't end this process.
class InterruptsWaitedOut {
 public:
  InterruptsWaitedOut() { SetConsoleCtrlHandler(WaitOutInterrupts, TRUE); }
  ~InterruptsWaitedOut() { SetConsoleCtrlHandler(WaitOutInterrupts, FALSE); }
  InterruptsWaitedOut(const InterruptsWaitedOut&) = delete;
  InterruptsWaitedOut& operator=(const InterruptsWaitedOut&) = delete;
};

}  // namespace

ChildResult RunChild(const std::string& hostPath, const std::vector<std::string>& arguments, int inputFd,
                     int outputFd) {
  const InheritedHandle input(inputFd >= 0 ? inputFd : 0);
  const InheritedHandle output(outputFd >= 0 ? outputFd : 1);
  const InheritedHandle errors(2);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input.get();
  startup.hStdOutput = output.get();
  startup.hStdError = errors.get();
  std::wstring line = CommandLine(hostPath, arguments);
  PROCESS_INFORMATION process{};
  ChildResult result;
  const InterruptsWaitedOut waitedOut;
  if (!CreateProcessW(windows::LongPath(hostPath).c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                      WideText(windows::CurrentPath()).c_str(), &startup, &process)) {
    result.error = windows::ErrnoOfLastError();
    return result;
  }
  CloseHandle(process.hThread);
  result.started = true;
  DWORD exitCode = 1;
  if (WaitForSingleObject(process.hProcess, INFINITE) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(process.hProcess, &exitCode)) {
    exitCode = 1;
  }
  CloseHandle(process.hProcess);
  result.status = static_cast<int>(exitCode);
  return result;
}

}  // namespace host
