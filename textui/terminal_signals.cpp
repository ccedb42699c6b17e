// The self-pipe and the handlers of the ending signals.
#include "textui/terminal_signals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace textui {

namespace {

// Each caught signal becomes a stored number plus a byte in a pipe, so a loop can wait on
// SignalWakeFd, check PendingSignal, then clear it or end through DieBySignal.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction savedActions[3];
bool installed = false;
int wakePipe[2] = {-1, -1};
volatile std::sig_atomic_t pendingSignal = 0;

void NoteSignal(int signal) {
  pendingSignal = signal;
  // write may change errno, which the interrupted code could be about to read.
  const int savedErrno = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = write(wakePipe[1], &byte, 1);
  errno = savedErrno;
}

}  // namespace

bool CatchEndingSignals() {
  if (installed) return true;
  // Made before the handlers that write to it, and kept for later installs. Non-blocking, so a
  // full pipe can't hang the handler and draining stops when empty.
  if (wakePipe[0] < 0 && pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction action {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &savedActions[i]);
  installed = true;
  return true;
}

void ReleaseEndingSignals() {
  if (!installed) return;
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &savedActions[i], nullptr);
  installed = false;
}

int SignalWakeFd() { return wakePipe[0]; }

int PendingSignal() { return pendingSignal; }

void ClearPendingSignal() {
  pendingSignal = 0;
  char drain[64];
  while (wakePipe[0] >= 0 && read(wakePipe[0], drain, sizeof drain) > 0) {
  }
}

void DieBySignal(int signal) {
  std::signal(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  // While blocked, the raised signal would only stay pending.
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  // Reached only if raise returns; SIGTERM (15) gives 143.
  _exit(128 + signal);
}

}  // namespace textui
