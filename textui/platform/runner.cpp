// Running a command line through the command interpreter: on the real
// terminal (RunCommand), or on a pseudo-terminal whose output is drawn into
// a screen rectangle (RunCommandInWindow).
#include "textui/platform/runner.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>

#include "host/dos_path.h"
#include "host/environment.h"
#include "host/program_search.h"
#include "host/unique_fd.h"
#include "host/wait_status.h"
#include "textui/core/window_terminal.h"
#include "textui/platform/command_window.h"
#include "textui/platform/terminal_signals.h"
#include "textui/platform/toolkit.h"
#include "textui/platform/toolkit_state.h"

extern char** environ;

namespace textui {

namespace {

constexpr int kNotStarted = 127;

int WaitForExit(pid_t pid) { return host::WaitForExit(pid).value_or(kNotStarted); }

// The argument vector {interpreter, "/C", command}, kept alive with its strings.
class InterpreterArguments {
 public:
  InterpreterArguments(std::string_view command, std::string interpreter)
      : interpreter_(std::move(interpreter)), command_(command) {}
  const char* Path() const { return interpreter_.c_str(); }
  char* const* Vector() {
    argv_[0] = interpreter_.data();
    argv_[1] = switch_;
    argv_[2] = command_.data();
    argv_[3] = nullptr;
    return argv_;
  }

 private:
  std::string interpreter_;
  std::string command_;
  char switch_[3] = {'/', 'C', '\0'};
  char* argv_[4] = {};
};

// While it lives, keyboard interrupts and quits reach only the command on
// the terminal, not the program waiting for it (as system() does). Inside an
// InterruptScope a keyboard interrupt is noted all the same: the operation
// stops after the command.
class InterruptsIgnored {
 public:
  InterruptsIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, nullptr, &oldInterrupt_);
    if (!InterruptScopeActive()) sigaction(SIGINT, &ignore, nullptr);
    sigaction(SIGQUIT, &ignore, &oldQuit_);
  }
  ~InterruptsIgnored() {
    sigaction(SIGINT, &oldInterrupt_, nullptr);
    sigaction(SIGQUIT, &oldQuit_, nullptr);
  }
  InterruptsIgnored(const InterruptsIgnored&) = delete;
  InterruptsIgnored& operator=(const InterruptsIgnored&) = delete;

 private:
  struct sigaction oldInterrupt_ {};
  struct sigaction oldQuit_ {};
};

// Starts the interpreter with the program's standard handles; -1 (with
// startError set) when it can't be started.
pid_t SpawnOnOwnHandles(InterpreterArguments& arguments, int& startError) {
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults, empty;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  sigaddset(&defaults, SIGPIPE);
  sigemptyset(&empty);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &empty);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, arguments.Path(), nullptr, &attributes, arguments.Vector(), environ);
  posix_spawnattr_destroy(&attributes);
  startError = failed;
  return failed == 0 ? pid : -1;
}

// The errno a child reports through its end of a close-on-exec pipe when its
// exec failed; 0 when the exec closed the pipe (the program started).
int ExecErrorOf(int readFd) {
  int error = 0;
  ssize_t got;
  while ((got = read(readFd, &error, sizeof error)) < 0 && errno == EINTR) {
  }
  return got == static_cast<ssize_t>(sizeof error) ? error : 0;
}

// Starts the interpreter on a new pseudo-terminal of the given size, as the
// leader of its own session; returns its pid and the master side, or -1
// with startError set.
pid_t SpawnOnPseudoTerminal(InterpreterArguments& arguments, int columns, int rows, host::UniqueFd& master,
                            int& startError) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  int masterFd = -1, slaveFd = -1;
  int execPipe[2] = {-1, -1};
  const bool opened = openpty(&masterFd, &slaveFd, nullptr, nullptr, &size) == 0;
  master.reset(masterFd);
  host::UniqueFd slave(slaveFd);
  if (!opened || pipe2(execPipe, O_CLOEXEC) != 0) {
    startError = errno;
    return -1;
  }
  host::UniqueFd execRead(execPipe[0]);
  host::UniqueFd execWrite(execPipe[1]);
  fcntl(masterFd, F_SETFD, FD_CLOEXEC);
  const char* path = arguments.Path();
  char* const* argv = arguments.Vector();
  const pid_t pid = fork();
  if (pid == 0) {
    // The child: only async-signal-safe calls until exec.
    close(masterFd);
    if (login_tty(slaveFd) != 0) _exit(kNotStarted);
    sigset_t empty;
    sigemptyset(&empty);
    sigprocmask(SIG_SETMASK, &empty, nullptr);
    for (const int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGTERM, SIGHUP}) {
      signal(sig, SIG_DFL);
    }
    execve(path, argv, environ);
    const int error = errno;
    [[maybe_unused]] const ssize_t ignored = write(execPipe[1], &error, sizeof error);
    _exit(kNotStarted);
  }
  if (pid < 0) {
    startError = errno;
    return -1;
  }
  execWrite.reset();
  startError = ExecErrorOf(execRead.get());
  if (startError != 0) {
    WaitForExit(pid);
    return -1;
  }
  fcntl(masterFd, F_SETFL, fcntl(masterFd, F_GETFL) | O_NONBLOCK);
  return pid;
}

using Clock = std::chrono::steady_clock;

int MillisecondsSince(Clock::time_point start) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Reads everything the pseudo-terminal has now into the window. False once
// the output has ended (every holder of the terminal's other side closed it).
bool DrainOutput(int masterFd, WindowTerminal& window, bool& drew) {
  char buffer[65536];
  for (int chunk = 0; chunk < 16; ++chunk) {
    const ssize_t got = read(masterFd, buffer, sizeof buffer);
    if (got > 0) {
      window.Feed(std::string_view(buffer, static_cast<std::size_t>(got)));
      drew = true;
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    return got < 0 && errno == EAGAIN;  // EIO (or end of file): nothing more will come
  }
  return true;
}

// Hands the keys typed so far to the command; keys it has no room for are dropped.
void PassKeys(int masterFd) {
  for (;;) {
    const Key key = TheBackend().ReadKey(0);
    if (key.code == KeyCode::kNone) return;
    const std::string bytes = TerminalBytesForKey(key);
    if (!bytes.empty() && write(masterFd, bytes.data(), bytes.size()) < 0 && errno != EINTR) return;
  }
}

// Runs the command's loop: output into the window, keys to the command,
// redraws batched; returns when its output ended, or when it has ended and
// stayed quiet for a while.
int PumpUntilDone(pid_t pid, int masterFd, WindowTerminal& window) {
  bool outputOpen = true;
  bool exited = false;
  int status = kNotStarted;
  int quietTurns = 0;
  bool dirty = false;
  Clock::time_point lastDraw = Clock::now();
  while (outputOpen && quietTurns < kIdleTurnsAfterExit) {
    const int sinceDraw = MillisecondsSince(lastDraw);
    const int wait = dirty ? std::max(0, kRedrawIntervalMs - sinceDraw) : kIdlePollMs;
    pollfd watched{masterFd, POLLIN, 0};
    const int ready = poll(&watched, 1, wait);
    bool drew = false;
    if (ready > 0) outputOpen = DrainOutput(masterFd, window, drew);
    dirty = dirty || drew;
    if (dirty && MillisecondsSince(lastDraw) >= kRedrawIntervalMs) {
      window.Flush();
      Refresh();
      dirty = false;
      lastDraw = Clock::now();
    }
    PassKeys(masterFd);
    if (!exited) {
      int waitStatus = 0;
      if (waitpid(pid, &waitStatus, WNOHANG) == pid) {
        exited = true;
        status = host::ExitStatusOf(waitStatus).value_or(kNotStarted);
      }
    } else {
      quietTurns = drew ? 0 : quietTurns + 1;
    }
  }
  return exited ? status : WaitForExit(pid);
}

}  // namespace

std::string CommandInterpreter() {
  const std::optional<std::string> comspec = host::GetEnvironment("COMSPEC");
  if (!comspec || comspec->empty()) return host::BundledInterpreter();
  if (comspec->front() == '/') return *comspec;
  // A DOS path such as C:\BIN\DOSCMD names a host file.
  return host::ToHostPath(*comspec).value_or(*comspec);
}

CommandRun RunCommandChecked(std::string_view command, const std::string& interpreter) {
  InterpreterArguments arguments(command, interpreter);
  Backend& backend = TheBackend();
  Refresh();
  backend.SuspendForChild();
  CommandRun run;
  {
    InterruptsIgnored ignored;
    const pid_t pid = SpawnOnOwnHandles(arguments, run.startError);
    if (pid > 0) {
      // The interpreter shares the terminal, so a keyboard interrupt reaches
      // it directly; one sent to this program alone is passed on too.
      ForwardEndingSignalsTo(pid, false);
      run.status = WaitForExit(pid);
      StopForwarding();
    }
  }
  backend.ResumeAfterChild();
  return run;
}

CommandRun RunInWindow(std::string_view command, const Region& region, WindowTerminal& window) {
  InterpreterArguments arguments(command, CommandInterpreter());
  host::UniqueFd master;
  CommandRun run;
  const pid_t pid = SpawnOnPseudoTerminal(arguments, region.Width(), region.Height(), master, run.startError);
  if (pid < 0) return run;
  // Its own session on its own terminal: every ending signal is passed on.
  ForwardEndingSignalsTo(pid, true);
  run.status = PumpUntilDone(pid, master.get(), window);
  return run;
}

}  // namespace textui
