// The console control handler: the console's Ctrl+C and Ctrl+Break are the
// keyboard interrupt (SIGINT), its closing, the user's logoff and the
// system's shutdown end the program (SIGTERM). The handler runs on a thread
// of its own the system starts; it notes the event, or inside an
// InterruptScope sets the scope's flag and stops the command running.
#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdlib>

#include "textui/platform/interrupt_scope_state.h"
#include "textui/platform/terminal_signals.h"
#include "textui/platform/windows/console_signals.h"

namespace textui {

namespace {

bool installed = false;
HANDLE wakeEvent = nullptr;
std::atomic<int> pendingSignal{0};

// The command the signals are passed on to, and whether it is on a console
// of its own (a pseudo console or pipes): then no console event reaches it.
std::atomic<pid_t> forwardTarget{0};
std::atomic<bool> forwardOwnConsole{false};

// After the console's closing the system ends the process once the handler
// returns (and at the latest after five seconds): the handler waits this
// long so that the program can put things back and end first.
constexpr DWORD kClosingGraceMs = 4500;

int SignalOf(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: return SIGINT;
    default: return SIGTERM;  // closing, logoff, shutdown
  }
}

// A command on a console of its own gets no event from ours: it is stopped
// as a signal that can't be caught would stop it, with the status that tells
// which signal it was.
void StopCommand(pid_t target, int signal) {
  if (target == 0 || !forwardOwnConsole.load()) return;
  HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(target));
  if (process == nullptr) return;
  TerminateProcess(process, 128 + static_cast<UINT>(signal));
  CloseHandle(process);
}

BOOL WINAPI NoteControlEvent(DWORD event) {
  const int signal = SignalOf(event);
  if (InterruptScopeActive()) {
    NoteSignalInScope(signal);
    StopCommand(forwardTarget.load(), signal);
  } else {
    pendingSignal = signal;
    SetEvent(wakeEvent);
  }
  if (signal == SIGTERM) Sleep(kClosingGraceMs);
  return TRUE;
}

bool MakeWakeEvent() {
  if (wakeEvent == nullptr) wakeEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return wakeEvent != nullptr;
}

}  // namespace

HANDLE SignalWakeEvent() { return wakeEvent; }

bool EndingSignalsCaught() { return installed; }

bool CatchEndingSignals() {
  if (installed) return true;
  if (!MakeWakeEvent() || !SetConsoleCtrlHandler(NoteControlEvent, TRUE)) return false;
  installed = true;
  return true;
}

void ReleaseEndingSignals() {
  if (!installed) return;
  SetConsoleCtrlHandler(NoteControlEvent, FALSE);
  installed = false;
}

void TakeWakeUps() {
  if (wakeEvent != nullptr) ResetEvent(wakeEvent);
}

int PendingSignal() { return pendingSignal.load(); }

void ForgetKeyboardInterrupt() {
  int interrupt = SIGINT;
  pendingSignal.compare_exchange_strong(interrupt, 0);
}

void DieBySignal(int signal) {
  RunScopeCleanup();
  // No signal to raise again here: the status says which it was, as a
  // shell tells a child's death by a signal.
  std::_Exit(128 + signal);
}

// group: the command runs on a console of its own (RunCommandInWindow);
// otherwise it shares ours and the console gave it the event itself.
void ForwardEndingSignalsTo(pid_t pid, bool group) {
  forwardOwnConsole.store(group);
  forwardTarget.store(pid);
  const int signal = SignalInScope();
  if (InterruptScopeActive() && signal != 0) StopCommand(pid, signal);
}

void StopForwarding() { forwardTarget.store(0); }

}  // namespace textui
