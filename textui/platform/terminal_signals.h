// SIGINT, SIGTERM and SIGHUP, and SIGWINCH (the terminal changed its size).
// While the toolkit owns the terminal, the handlers note the signal and write
// a byte to a self-pipe; the terminal backend notices it when it next waits or
// draws: it puts the terminal back and raises an ending signal again, and
// repaints after a resize. While an InterruptScope lives (an operation that
// must stop between its steps, never in the middle of one), the handler of an
// ending signal only sets the scope's flag and forwards the signal to the
// command running.
//
// On Windows (windows/console_signals.cpp) the console control handler
// stands for the signal handlers: Ctrl+C and Ctrl+Break are SIGINT, the
// console's closing, logoff and shutdown SIGTERM. There an event stands for
// the self-pipe (windows/console_signals.h), resizes come with the console's
// input records, and a command in a window is stopped through its job; the
// calls marked POSIX exist on the POSIX side alone.
#pragma once

#include <sys/types.h>

#include <atomic>

namespace textui {

// Installs the handlers (keeping the ones before); false when the self-pipe
// can't be made.
bool CatchEndingSignals();
// Puts back the handlers of before.
void ReleaseEndingSignals();

// The read end of the self-pipe: readable once a signal came (POSIX).
int SignalWakeFd();
// Empties the self-pipe. Only the one that waits on it calls this, as soon
// as poll says it is readable, and looks at PendingSignal and TakeResize
// after it: a signal that comes later leaves a byte that wakes the next
// wait, so none is lost between the looking and the waiting.
void TakeWakeUps();
// The signal that came (0: none, and always 0 while an InterruptScope lives).
int PendingSignal();
// Forgets a SIGINT that came (a Ctrl-C typed while an outside program ran
// was meant for it); any other signal stays pending.
void ForgetKeyboardInterrupt();

// Notes SIGWINCH from now on; false when the self-pipe can't be made (POSIX,
// as the two after it).
bool CatchResizes();
void ReleaseResizes();
// True once after each resize.
bool TakeResize();

// Ends the process by the signal: its default action, raised again. The
// cleanup of a living InterruptScope runs first.
[[noreturn]] void DieBySignal(int signal);

// While it lives, the ending signals don't end the process: they set
// Interrupted() (and Signal() tells which came first). Only one at a time.
class InterruptScope {
 public:
  // cleanup(context) runs when the process has to end by a signal all the
  // same (the terminal hung up under the toolkit): it undoes what must not
  // be left behind. May be null.
  using Cleanup = void (*)(void* context);
  explicit InterruptScope(Cleanup cleanup = nullptr, void* context = nullptr);
  ~InterruptScope();
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;

  const std::atomic<bool>& Interrupted() const;
  int Signal() const;

 private:
  bool installedHandlers_ = false;
};

// True while an InterruptScope lives.
bool InterruptScopeActive();

// While a command runs inside an InterruptScope, the signals that come
// (SIGINT, SIGTERM, SIGHUP) are passed on to it, so that it has stopped too
// when this program goes on: a signal sent to this program alone would
// otherwise leave it running. A command that shares the terminal may get a
// keyboard interrupt twice, which ends it all the same. group: pid leads a
// process group of its own. (POSIX.)
void ForwardEndingSignalsTo(pid_t pid, bool group);
void StopForwarding();

}  // namespace textui
