// sigaction for the three ending signals; the signal is raised again once
// the cleanup ran, with its default action.
#include "host/interrupt_hook.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace host {

namespace {

std::atomic<void (*)()> installedCleanup{nullptr};

void OnSignal(int signalNumber) {
  if (void (*cleanup)() = installedCleanup.load()) cleanup();
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

}  // namespace

void OnInterrupt(void (*cleanup)()) {
  void (*none)() = nullptr;
  if (!installedCleanup.compare_exchange_strong(none, cleanup)) return;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
}

void RemoveInHandler(int directoryFd, const char* path) { unlinkat(directoryFd < 0 ? AT_FDCWD : directoryFd, path, 0); }

}  // namespace host
