// Change times against a moment, erring on "changed".
#include "host/change_time.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "host/unique_fd.h"

#include <utility>

namespace host {

namespace {

constexpr long long kNanosecondsPerSecond = 1'000'000'000;
constexpr long long kHundredth = 10'000'000;
// Where the clock can't be asked: the coarsest tick the system may use.
constexpr long long kCoarsestTick = kHundredth;

// The longest a recorded time may lie before the change it records, on
// top of the clock's step.
long long CoarsenessOf(const timespec& recorded) {
  if (recorded.tv_nsec == 0) return 2 * kNanosecondsPerSecond;
  if (recorded.tv_nsec % kHundredth == 0) return kHundredth;
  return 0;
}

}  // namespace

long long FileClockStep() {
  timespec step{};
  if (clock_getres(CLOCK_REALTIME_COARSE, &step) != 0) return kCoarsestTick;
  return static_cast<long long>(step.tv_sec) * kNanosecondsPerSecond + step.tv_nsec;
}

bool MayHaveChangedSince(const timespec& changed, const timespec& moment, long long clockStep) {
  // The latest moment the change may have happened, as seconds and nanoseconds.
  const long long nanoseconds = changed.tv_nsec + CoarsenessOf(changed) + clockStep;
  const long long latestSeconds = static_cast<long long>(changed.tv_sec) + nanoseconds / kNanosecondsPerSecond;
  const long long latestNanoseconds = nanoseconds % kNanosecondsPerSecond;
  return std::pair(latestSeconds, latestNanoseconds) >=
         std::pair(static_cast<long long>(moment.tv_sec), static_cast<long long>(moment.tv_nsec));
}

timespec FileSystemNow(int directoryFd, int touchFd) {
  struct stat status {};
  const UniqueFd marker(openat(directoryFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
  if (marker.valid() && fstat(marker.get(), &status) == 0) return status.st_ctim;
  if (touchFd >= 0 && futimens(touchFd, nullptr) == 0 && fstat(touchFd, &status) == 0) return status.st_ctim;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

}  // namespace host
