// The self-pipe and the handlers of the ending signals (what they note is
// kept in signal_state.cpp).
#include "textui/platform/terminal_signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "textui/platform/signal_state.h"

namespace textui {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction savedActions[3];
bool installed = false;
struct sigaction savedResizeAction;
bool resizesInstalled = false;
int wakePipe[2] = {-1, -1};
// Taken with one exchange, so that a resize noted while it is taken is kept.
std::atomic<bool> resizePending{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

// The command the signals are passed on to.
std::atomic<pid_t> forwardTarget{0};  // kill()'s argument: a pid, or -pgid

void WakeUp() {
  const int savedErrno = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = write(wakePipe[1], &byte, 1);
  errno = savedErrno;
}

void NoteInScope(int signal) {
  const int savedErrno = errno;
  NoteSignalInScope(signal);
  const pid_t target = forwardTarget.load();
  if (target != 0) kill(target, signal);
  errno = savedErrno;
}

void NoteSignal(int signal) {
  if (InterruptScopeActive()) {
    NoteInScope(signal);
    return;
  }
  NotePendingSignal(signal);
  WakeUp();
}

void NoteResize(int) {
  resizePending = true;
  WakeUp();
}

bool MakeWakePipe() { return wakePipe[0] >= 0 || pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) == 0; }

struct sigaction ActionOf(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return action;
}

}  // namespace

bool CatchEndingSignals() {
  if (installed) return true;
  if (!MakeWakePipe()) return false;
  const struct sigaction action = ActionOf(NoteSignal);
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &savedActions[i]);
  installed = true;
  return true;
}

bool CatchResizes() {
  if (resizesInstalled) return true;
  if (!MakeWakePipe()) return false;
  const struct sigaction action = ActionOf(NoteResize);
  sigaction(SIGWINCH, &action, &savedResizeAction);
  resizesInstalled = true;
  return true;
}

void ReleaseResizes() {
  if (!resizesInstalled) return;
  sigaction(SIGWINCH, &savedResizeAction, nullptr);
  resizesInstalled = false;
  resizePending = false;
}

bool TakeResize() { return resizePending.exchange(false); }

void ReleaseEndingSignals() {
  if (!installed) return;
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &savedActions[i], nullptr);
  installed = false;
}

bool EndingSignalsCaught() { return installed; }

int SignalWakeFd() { return wakePipe[0]; }

void TakeWakeUps() {
  char drain[64];
  while (wakePipe[0] >= 0 && read(wakePipe[0], drain, sizeof drain) > 0) {
  }
}

void DieBySignal(int signal) {
  RunScopeCleanup();
  std::signal(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  _exit(128 + signal);
}

void ForwardEndingSignalsTo(pid_t pid, bool group) {
  forwardTarget.store(group ? -pid : pid);
  // A signal that came while the command was being started is passed on now.
  const int signal = SignalInScope();
  if (InterruptScopeActive() && signal != 0) kill(forwardTarget.load(), signal);
}

void StopForwarding() { forwardTarget.store(0); }

}  // namespace textui
