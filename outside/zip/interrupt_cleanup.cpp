// A fixed table of slots that a signal handler can walk without allocating:
// each slot holds a directory descriptor, a NUL-terminated name or path
// below it and an in-use flag.
#include "outside/zip/interrupt_cleanup.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "host/interrupt_hook.h"

namespace zipio {

namespace {

constexpr int kSlots = 512;
constexpr std::size_t kLongestPath = 4096;

struct Slot {
  std::atomic<bool> used{false};
  int directoryFd = -1;  // -1: path is full
  char path[kLongestPath];
};

Slot slots[kSlots];

void RemoveRegistered() {
  for (auto& slot : slots) {
    if (slot.used.load()) host::RemoveInHandler(slot.directoryFd, slot.path);
  }
}

int TakeSlot(int directoryFd, const std::string& path) {
  static std::mutex claim;
  if (path.size() >= kLongestPath) return -1;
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
  host::OnInterrupt(RemoveRegistered);
}

TempPathGuard::TempPathGuard(const std::string& absolutePath) : slot_(TakeSlot(-1, absolutePath)) {}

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
