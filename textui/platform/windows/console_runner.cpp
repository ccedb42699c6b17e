// Running a command line through the command interpreter on Windows: on the
// console (RunCommand), or with its output drawn into a screen rectangle
// (RunCommandInWindow). There the command gets a pseudo console of the
// rectangle's size where the system has one (CreatePseudoConsole, Windows 10
// 1809 and later), so that what it draws, cursor moves included, stays in
// the rectangle and the keys typed reach it as on a console. Where there is
// none (older systems; Wine, whose pseudo console does not hold the
// program), its standard handles are pipes, it gets a console of its own
// that no one sees (so nothing it writes to a console lands on the picture,
// and it never reads the user's keys behind the toolkit's back), and the
// keys typed are written into its input pipe.
// The pseudo console's declarations come with Windows 10 1809's; its calls
// are looked up at run time, so the program still starts on the older
// systems the rest of the build is made for.
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0A00
#define NTDDI_VERSION 0x0A000006
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "host/environment.h"
#include "host/program_search.h"
#include "host/wait_status.h"
#include "host/wide_text.h"
#include "textui/core/window_terminal.h"
#include "textui/platform/command_window.h"
#include "textui/platform/runner.h"
#include "textui/platform/terminal_signals.h"
#include "textui/platform/toolkit.h"
#include "textui/platform/toolkit_state.h"
#include "textui/platform/windows/console_signals.h"
#include "textui/platform/windows/console_text.h"
#include "textui/platform/windows/unique_handle.h"

namespace textui {

namespace {

constexpr int kNotStarted = 127;

// The errno that says why a program could not be started.
int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_ACCESS_DENIED: return EACCES;
    case ERROR_BAD_EXE_FORMAT: return ENOEXEC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_COMMITMENT_LIMIT: return ENOMEM;
    default: return EINVAL;
  }
}

// The interpreter's command line: its name quoted, then "/C" and the
// command in one more pair of quotes. A command that begins with a quote
// and holds more (a program named by its quoted path, then a quoted
// archive name) loses its first and last quotes to cmd.exe, and doscmd
// takes them off as cmd.exe does: the added pair is what goes, and the
// command runs as it stands.
std::wstring CommandLine(const std::string& interpreter, std::string_view command) {
  return host::WideText("\"" + interpreter + "\" /C \"" + std::string(command) + "\"");
}

// How the process ended, as the shell tells it: its exit code, or 128 +
// SIGINT for a console program ended by Ctrl+C or Ctrl+Break.
int StatusOf(HANDLE process) {
  WaitForSingleObject(process, INFINITE);
  DWORD code = kNotStarted;
  if (!GetExitCodeProcess(process, &code)) return kNotStarted;
  return host::ExitStatusOf(static_cast<int>(code)).value_or(kNotStarted);
}

// While it lives, a keyboard interrupt on the console reaches only the
// command sharing it (as system() does); inside an InterruptScope its
// handler notes it all the same, so the operation stops after the command.
BOOL WINAPI PassKeyboardInterrupts(DWORD event) { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT; }

class InterruptsIgnored {
 public:
  InterruptsIgnored() : installed_(!InterruptScopeActive() && SetConsoleCtrlHandler(PassKeyboardInterrupts, TRUE)) {}
  ~InterruptsIgnored() {
    if (installed_) SetConsoleCtrlHandler(PassKeyboardInterrupts, FALSE);
  }
  InterruptsIgnored(const InterruptsIgnored&) = delete;
  InterruptsIgnored& operator=(const InterruptsIgnored&) = delete;

 private:
  bool installed_;
};

// A started process: its handle, or the errno of why it is not.
struct Child {
  UniqueHandle process;
  int startError = 0;
};

// Starts the interpreter with the command; with a job, inside it from its
// first instruction on, so that every program it starts is in it too.
Child Start(const std::string& interpreter, std::string_view command, DWORD flags, STARTUPINFOW& startup,
            bool inheritHandles, HANDLE job = nullptr) {
  std::wstring line = CommandLine(interpreter, command);
  const std::wstring program = host::WideText(interpreter);
  PROCESS_INFORMATION started{};
  Child child;
  if (job != nullptr) flags |= CREATE_SUSPENDED;
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, inheritHandles, flags, nullptr, nullptr, &startup,
                      &started)) {
    child.startError = ErrnoOf(GetLastError());
    return child;
  }
  // Outside the job (a system that refuses it) the command still runs;
  // only a signal then stops the interpreter alone.
  if (job != nullptr) {
    AssignProcessToJobObject(job, started.hProcess);
    ResumeThread(started.hThread);
  }
  CloseHandle(started.hThread);
  child.process.reset(started.hProcess);
  return child;
}

// The job a command in a window runs in: its programs end with it, as a
// terminal's programs end when it hangs up, so none outlives the window or
// this program, and a signal stops them all.
UniqueHandle MakeCommandJob() {
  UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
  if (!job.valid()) return job;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);
  return job;
}

// Reads the command's output on a thread of its own (a pipe can't be
// waited on), handing it to the loop that draws it. The thread owns the
// pipe and ends when the output ends; it is not waited for, since a program
// the command left running may keep the output open long after.
// The output of a pseudo console is UTF-8; what comes through a plain pipe
// may be in the OEM code page (fromPipe).
class OutputReader {
 public:
  OutputReader(UniqueHandle output, bool fromPipe) : shared_(std::make_shared<Shared>()) {
    shared_->ready.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::thread([shared = shared_, pipe = std::move(output), fromPipe] { Read(*shared, pipe.get(), fromPipe); })
        .detach();
  }

  HANDLE Ready() const { return shared_->ready.get(); }
  // What came since the last call; ended is set once the output ended.
  std::string Take(bool& ended) {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    ResetEvent(shared_->ready.get());
    ended = shared_->ended;
    return std::exchange(shared_->pending, {});
  }

 private:
  struct Shared {
    UniqueHandle ready;
    std::mutex mutex;
    std::string pending;
    bool ended = false;
  };

  static void Read(Shared& shared, HANDLE pipe, bool fromPipe) {
    char buffer[65536];
    DWORD got = 0;
    PipeText text;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
      const std::string_view bytes(buffer, got);
      const std::string piece = fromPipe ? text.Decode(bytes) : std::string(bytes);
      std::lock_guard<std::mutex> lock(shared.mutex);
      shared.pending += piece;
      SetEvent(shared.ready.get());
    }
    const std::string rest = fromPipe ? text.Decode({}, true) : std::string();
    std::lock_guard<std::mutex> lock(shared.mutex);
    shared.pending += rest;
    shared.ended = true;
    SetEvent(shared.ready.get());
  }

  std::shared_ptr<Shared> shared_;
};

// Hands the keys typed so far to the command; keys it has no room for are
// dropped. With interruptJob (a command reading a pipe, where Ctrl+C means
// nothing) Ctrl+C stops the command as a terminal's keyboard interrupt would.
void PassKeys(HANDLE input, HANDLE interruptJob) {
  for (;;) {
    const Key key = TheBackend().ReadKey(0);
    if (key.code == KeyCode::kNone) return;
    if (interruptJob != nullptr && key.code == KeyCode::kChar && key.ch == 0x03) {
      StopJob(interruptJob, SIGINT);
      continue;
    }
    const std::string bytes = TerminalBytesForKey(key);
    DWORD written = 0;
    if (!bytes.empty() && !WriteFile(input, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) return;
  }
}

using Clock = std::chrono::steady_clock;

int MillisecondsSince(Clock::time_point start) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// The command's loop: output into the window, keys to the command, redraws
// batched. closeConsole is called once the process has ended, so that a
// pseudo console ends the output; returns the status when the output ended,
// or when the process ended and the output stayed quiet for a while.
template <typename CloseConsole>
int PumpUntilDone(const Child& child, HANDLE input, HANDLE interruptJob, OutputReader& output, WindowTerminal& window,
                  CloseConsole closeConsole) {
  bool ended = false;
  bool exited = false;
  int quietTurns = 0;
  bool dirty = false;
  Clock::time_point lastDraw = Clock::now();
  while (!ended && quietTurns < kIdleTurnsAfterExit) {
    const int wait = dirty ? std::max(0, kRedrawIntervalMs - MillisecondsSince(lastDraw)) : kIdlePollMs;
    WaitForSingleObject(output.Ready(), static_cast<DWORD>(wait));
    const std::string bytes = output.Take(ended);
    window.Feed(bytes);
    dirty = dirty || !bytes.empty();
    if (dirty && MillisecondsSince(lastDraw) >= kRedrawIntervalMs) {
      window.Flush();
      Refresh();
      dirty = false;
      lastDraw = Clock::now();
    }
    PassKeys(input, interruptJob);
    if (!exited) {
      exited = WaitForSingleObject(child.process.get(), 0) == WAIT_OBJECT_0;
      if (exited) closeConsole();
    } else {
      quietTurns = bytes.empty() ? quietTurns + 1 : 0;
    }
  }
  if (!exited) closeConsole();
  return StatusOf(child.process.get());
}

// CreatePseudoConsole and ClosePseudoConsole, looked up at run time: a
// system without them still runs the program.
struct PseudoConsoleCalls {
  using Create = HRESULT(WINAPI*)(COORD, HANDLE, HANDLE, DWORD, HPCON*);
  using Close = void(WINAPI*)(HPCON);
  Create create = nullptr;
  Close close = nullptr;
  bool Available() const { return create != nullptr && close != nullptr; }
};

// Wine (8 at least) has the calls, but starts the program on the caller's
// console all the same: what it writes would land on the picture.
bool UnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

PseudoConsoleCalls FindPseudoConsole() {
  PseudoConsoleCalls calls;
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  if (kernel == nullptr || UnderWine()) return calls;
  calls.create = reinterpret_cast<PseudoConsoleCalls::Create>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "CreatePseudoConsole")));
  calls.close = reinterpret_cast<PseudoConsoleCalls::Close>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "ClosePseudoConsole")));
  return calls;
}

// A pipe; inheritable marks the end the command gets.
bool MakePipe(UniqueHandle& readEnd, UniqueHandle& writeEnd, bool inheritRead, bool inheritWrite) {
  SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  if (!CreatePipe(&read, &write, &attributes, 0)) return false;
  readEnd.reset(read);
  writeEnd.reset(write);
  if (!inheritRead) SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  if (!inheritWrite) SetHandleInformation(write, HANDLE_FLAG_INHERIT, 0);
  return true;
}

// Runs the command on a pseudo console of the window's size; false (run
// untouched) when the pseudo console can't be made.
bool RunOnPseudoConsole(const PseudoConsoleCalls& calls, std::string_view command, const Region& region,
                        WindowTerminal& window, CommandRun& run) {
  UniqueHandle inputRead, inputWrite, outputRead, outputWrite;
  if (!MakePipe(inputRead, inputWrite, false, false) || !MakePipe(outputRead, outputWrite, false, false)) return false;
  HPCON console = nullptr;
  const COORD size{static_cast<SHORT>(region.Width()), static_cast<SHORT>(region.Height())};
  if (FAILED(calls.create(size, inputRead.get(), outputWrite.get(), 0, &console))) return false;
  // The pseudo console holds its own copies of its ends.
  inputRead.reset();
  outputWrite.reset();
  bool closed = false;
  auto closeConsole = [&] {
    if (!closed) calls.close(console);
    closed = true;
  };

  SIZE_T listSize = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
  std::string list(listSize, '\0');
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list.data());
  if (!InitializeProcThreadAttributeList(startup.lpAttributeList, 1, 0, &listSize) ||
      !UpdateProcThreadAttribute(startup.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE, console,
                                 sizeof console, nullptr, nullptr)) {
    closeConsole();
    return false;
  }
  const UniqueHandle job = MakeCommandJob();
  const Child child =
      Start(CommandInterpreter(), command, EXTENDED_STARTUPINFO_PRESENT, startup.StartupInfo, false, job.get());
  DeleteProcThreadAttributeList(startup.lpAttributeList);
  run.startError = child.startError;
  if (!child.process.valid()) {
    closeConsole();
    return true;
  }
  ForwardEndingSignalsToJob(job.get());
  OutputReader output(std::move(outputRead), false);
  // Ctrl+C goes in as a key: the pseudo console makes it the programs' interrupt.
  run.status = PumpUntilDone(child, inputWrite.get(), nullptr, output, window, closeConsole);
  StopForwarding();
  return true;
}

// Runs the command with pipes for its standard handles, on a console of its
// own that no one sees.
void RunOnPipes(std::string_view command, WindowTerminal& window, CommandRun& run) {
  UniqueHandle inputRead, inputWrite, outputRead, outputWrite;
  if (!MakePipe(inputRead, inputWrite, true, false) || !MakePipe(outputRead, outputWrite, false, true)) {
    run.startError = ErrnoOf(GetLastError());
    return;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inputRead.get();
  startup.hStdOutput = outputWrite.get();
  startup.hStdError = outputWrite.get();
  const UniqueHandle job = MakeCommandJob();
  const Child child = Start(CommandInterpreter(), command, CREATE_NO_WINDOW, startup, true, job.get());
  run.startError = child.startError;
  // Only the command holds the other ends now: its output ends when it
  // (and whatever it left running) closes them.
  inputRead.reset();
  outputWrite.reset();
  if (!child.process.valid()) return;
  ForwardEndingSignalsToJob(job.get());
  OutputReader output(std::move(outputRead), true);
  run.status = PumpUntilDone(child, inputWrite.get(), job.get(), output, window, [] {});
  StopForwarding();
}

}  // namespace

std::string CommandInterpreter() {
  const std::optional<std::string> comspec = host::GetEnvironment("COMSPEC");
  if (comspec && !comspec->empty()) return *comspec;
  return host::BundledInterpreter();
}

// The program's standard handles handed on by name when one of them is no
// console (a pipe, a file: "trovexcl -Z GAMES > log"), as a POSIX child
// inherits its descriptors 0 to 2; a console's the child finds itself,
// and Wine hands on no others unasked.
void HandOnStandardHandles(STARTUPINFOW& startup) {
  const HANDLE handles[] = {GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE),
                            GetStdHandle(STD_ERROR_HANDLE)};
  if (std::all_of(std::begin(handles), std::end(handles),
                  [](HANDLE handle) { return GetFileType(handle) == FILE_TYPE_CHAR; })) {
    return;
  }
  for (HANDLE handle : handles) SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  startup.dwFlags |= STARTF_USESTDHANDLES;
  startup.hStdInput = handles[0];
  startup.hStdOutput = handles[1];
  startup.hStdError = handles[2];
}

CommandRun RunCommandChecked(std::string_view command, const std::string& interpreter) {
  Backend& backend = TheBackend();
  Refresh();
  backend.SuspendForChild();
  CommandRun run;
  {
    InterruptsIgnored ignored;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // It shares the console: the console's events reach it themselves.
    HandOnStandardHandles(startup);
    const Child child = Start(interpreter, command, 0, startup, true);
    run.startError = child.startError;
    if (child.process.valid()) run.status = StatusOf(child.process.get());
  }
  backend.ResumeAfterChild();
  return run;
}

CommandRun RunInWindow(std::string_view command, const Region& region, WindowTerminal& window) {
  CommandRun run;
  const PseudoConsoleCalls calls = FindPseudoConsole();
  if (!calls.Available() || !RunOnPseudoConsole(calls, command, region, window, run)) RunOnPipes(command, window, run);
  return run;
}

}  // namespace textui
