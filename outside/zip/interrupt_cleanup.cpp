// A fixed table of slots that a signal handler can walk without allocating:
// each slot holds a directory descriptor, a NUL-terminated name or path
// below it and an in-use flag.
#include "outside/zip/interrupt_cleanup.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace zipio {

namespace {

constexpr int kSlots = 512;

struct Slot {
  std::atomic<bool> used{false};
  int directoryFd = AT_FDCWD;
  char path[PATH_MAX];
};

Slot slots[kSlots];

void OnInterrupt(int signalNumber) {
  for (auto& slot : slots) {
    if (slot.used.load()) unlinkat(slot.directoryFd, slot.path, 0);
  }
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

int TakeSlot(int directoryFd, const std::string& path) {
  static std::mutex claim;
  if (path.size() >= PATH_MAX) return -1;
  std::lock_guard lock(claim);
  for (int i = 0; i < kSlots; ++i) {
    if (!slots[i].used.load()) {
      // The path is complete before the handler can see the slot in use.
      slots[i].directoryFd = directoryFd;
      std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
      slots[i].used.store(true);
      return i;
    }
  }
  return -1;
}

}  // namespace

void InstallInterruptCleanup() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
  });
}

TempPathGuard::TempPathGuard(const std::string& absolutePath) : slot_(TakeSlot(AT_FDCWD, absolutePath)) {}

TempPathGuard::TempPathGuard(int directoryFd, const std::string& name) : slot_(TakeSlot(directoryFd, name)) {}

TempPathGuard::~TempPathGuard() {
  if (slot_ >= 0) slots[slot_].used.store(false);
}

TempPathGuard::TempPathGuard(TempPathGuard&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }

TempPathGuard& TempPathGuard::operator=(TempPathGuard&& other) noexcept {
  if (this != &other) {
    if (slot_ >= 0) slots[slot_].used.store(false);
    slot_ = other.slot_;
    other.slot_ = -1;
  }
  return *this;
}

}  // namespace zipio
