// The console control handler: the console's Ctrl+C and Ctrl+Break are the
// keyboard interrupt (SIGINT), its closing, the user's logoff and the
// system's shutdown end the program (SIGTERM). The handler runs on a thread
// of its own the system starts; it notes the event, or inside an
// InterruptScope sets the scope's flag and stops the command running in a
// window. A command on the console itself gets the console's events as we
// do, so nothing is passed on to it.
#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdlib>

#include "textui/platform/signal_state.h"
#include "textui/platform/terminal_signals.h"
#include "textui/platform/windows/console_signals.h"

namespace textui {

namespace {

bool installed = false;
HANDLE wakeEvent = nullptr;

// The job of the command in a window the signals are passed on to.
std::atomic<HANDLE> forwardJob{nullptr};

// After the console's closing the system ends the process once the handler
// returns (and at the latest after five seconds): the handler waits this
// long so that the program can put things back and end first, then ends it
// itself, since Wine leaves it running on a console that is gone.
constexpr DWORD kClosingGraceMs = 4500;

int SignalOf(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: return SIGINT;
    default: return SIGTERM;  // closing, logoff, shutdown
  }
}

BOOL WINAPI NoteControlEvent(DWORD event) {
  const int signal = SignalOf(event);
  if (InterruptScopeActive()) {
    NoteSignalInScope(signal);
    StopJob(forwardJob.load(), signal);
  } else {
    NotePendingSignal(signal);
    SetEvent(wakeEvent);
  }
  if (signal == SIGTERM) {
    Sleep(kClosingGraceMs);
    std::_Exit(128 + signal);
  }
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

void DieBySignal(int signal) {
  RunScopeCleanup();
  // No signal to raise again here: the status says which it was, as a
  // shell tells a child's death by a signal.
  std::_Exit(128 + signal);
}

void StopJob(HANDLE job, int signal) {
  if (job != nullptr) TerminateJobObject(job, 128 + static_cast<UINT>(signal));
}

void ForwardEndingSignalsToJob(HANDLE job) {
  forwardJob.store(job);
  // A signal that came while the command was being started is passed on now.
  const int signal = SignalInScope();
  if (InterruptScopeActive() && signal != 0) StopJob(job, signal);
}

void StopForwarding() { forwardJob.store(nullptr); }

}  // namespace textui
