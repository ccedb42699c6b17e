// The self-pipe, the handlers of the ending signals and the interrupt scope.
#include "textui/platform/terminal_signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace textui {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction savedActions[3];
bool installed = false;
struct sigaction savedResizeAction;
bool resizesInstalled = false;
int wakePipe[2] = {-1, -1};
std::atomic<int> pendingSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");
// Taken with one exchange, so that a resize noted while it is taken is kept.
std::atomic<bool> resizePending{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

// The interrupt scope's state, read by the handler.
std::atomic<bool> scopeActive{false};
std::atomic<bool> scopeInterrupted{false};
std::atomic<int> scopeSignal{0};
InterruptScope::Cleanup scopeCleanup = nullptr;
void* scopeContext = nullptr;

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
  int expected = 0;
  scopeSignal.compare_exchange_strong(expected, signal);
  scopeInterrupted.store(true);
  const pid_t target = forwardTarget.load();
  if (target != 0) kill(target, signal);
  errno = savedErrno;
}

void NoteSignal(int signal) {
  if (scopeActive.load()) {
    NoteInScope(signal);
    return;
  }
  pendingSignal = signal;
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

int SignalWakeFd() { return wakePipe[0]; }

void TakeWakeUps() {
  char drain[64];
  while (wakePipe[0] >= 0 && read(wakePipe[0], drain, sizeof drain) > 0) {
  }
}

int PendingSignal() { return pendingSignal.load(); }

void ForgetKeyboardInterrupt() {
  // One exchange: a SIGTERM that comes meanwhile is kept, not overwritten.
  int interrupt = SIGINT;
  pendingSignal.compare_exchange_strong(interrupt, 0);
}

void DieBySignal(int signal) {
  if (scopeActive.load() && scopeCleanup != nullptr) {
    const InterruptScope::Cleanup cleanup = scopeCleanup;
    scopeCleanup = nullptr;  // once, even if the cleanup itself ends up here
    cleanup(scopeContext);
  }
  std::signal(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  _exit(128 + signal);
}

InterruptScope::InterruptScope(Cleanup cleanup, void* context) {
  scopeCleanup = cleanup;
  scopeContext = context;
  scopeSignal.store(0);
  scopeInterrupted.store(false);
  scopeActive.store(true);
  // Without the terminal backend (plain output) nobody caught them yet.
  if (!installed) installedHandlers_ = CatchEndingSignals();
}

InterruptScope::~InterruptScope() {
  StopForwarding();
  if (installedHandlers_) ReleaseEndingSignals();
  scopeActive.store(false);
  scopeCleanup = nullptr;
  scopeContext = nullptr;
}

const std::atomic<bool>& InterruptScope::Interrupted() const { return scopeInterrupted; }

int InterruptScope::Signal() const { return scopeSignal.load(); }

bool InterruptScopeActive() { return scopeActive.load(); }

void ForwardEndingSignalsTo(pid_t pid, bool group) {
  forwardTarget.store(group ? -pid : pid);
  // A signal that came while the command was being started is passed on now.
  const int signal = scopeSignal.load();
  if (scopeActive.load() && signal != 0) kill(forwardTarget.load(), signal);
}

void StopForwarding() { forwardTarget.store(0); }

}  // namespace textui
