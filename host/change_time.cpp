// Change times against a moment, erring on "changed". The file system's
// clock itself is each host's (file_system_clock.cpp).
#include "host/change_time.h"

#include <utility>

namespace host {

namespace {

constexpr long long kNanosecondsPerSecond = 1'000'000'000;
constexpr long long kHundredth = 10'000'000;

// The longest a recorded time may lie before the change it records, on
// top of the clock's step.
long long CoarsenessOf(const timespec& recorded) {
  if (recorded.tv_nsec == 0) return 2 * kNanosecondsPerSecond;
  if (recorded.tv_nsec % kHundredth == 0) return kHundredth;
  return 0;
}

}  // namespace

bool MayHaveChangedSince(const timespec& changed, const timespec& moment, long long clockStep) {
  // The latest moment the change may have happened, as seconds and nanoseconds.
  const long long nanoseconds = changed.tv_nsec + CoarsenessOf(changed) + clockStep;
  const long long latestSeconds = static_cast<long long>(changed.tv_sec) + nanoseconds / kNanosecondsPerSecond;
  const long long latestNanoseconds = nanoseconds % kNanosecondsPerSecond;
  return std::pair(latestSeconds, latestNanoseconds) >=
         std::pair(static_cast<long long>(moment.tv_sec), static_cast<long long>(moment.tv_nsec));
}

}  // namespace host
