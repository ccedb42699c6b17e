// The signal that came, and the interrupt scope: while it lives, the
// platform's handlers note an ending signal there instead of ending the
// process.
#include "textui/platform/signal_state.h"

#include <atomic>
#include <csignal>

#include "textui/platform/terminal_signals.h"

namespace textui {

namespace {

std::atomic<int> pendingSignal{0};
std::atomic<bool> scopeActive{false};
std::atomic<bool> scopeInterrupted{false};
std::atomic<int> scopeSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");
InterruptScope::Cleanup scopeCleanup = nullptr;
void* scopeContext = nullptr;

}  // namespace

void NotePendingSignal(int signal) { pendingSignal.store(signal); }

int PendingSignal() { return pendingSignal.load(); }

void ForgetKeyboardInterrupt() {
  // One exchange: a SIGTERM that comes meanwhile is kept, not overwritten.
  int interrupt = SIGINT;
  pendingSignal.compare_exchange_strong(interrupt, 0);
}

void NoteSignalInScope(int signal) {
  int expected = 0;
  scopeSignal.compare_exchange_strong(expected, signal);
  scopeInterrupted.store(true);
}

int SignalInScope() { return scopeSignal.load(); }

void RunScopeCleanup() {
  if (!scopeActive.load() || scopeCleanup == nullptr) return;
  const InterruptScope::Cleanup cleanup = scopeCleanup;
  scopeCleanup = nullptr;  // once, even if the cleanup itself ends up here
  cleanup(scopeContext);
}

InterruptScope::InterruptScope(Cleanup cleanup, void* context) {
  scopeCleanup = cleanup;
  scopeContext = context;
  scopeSignal.store(0);
  scopeInterrupted.store(false);
  scopeActive.store(true);
  // Without the terminal backend (plain output) nobody caught them yet.
  if (!EndingSignalsCaught()) installedHandlers_ = CatchEndingSignals();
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

}  // namespace textui
