// The file system's clock on POSIX: the change time of a new file without a
// name, the step of the coarse clock the kernel stamps file times from.
#include <fcntl.h>
#include <sys/stat.h>

#include "host/change_time.h"
#include "host/unique_fd.h"

namespace host {

namespace {

constexpr long long kNanosecondsPerSecond = 1'000'000'000;
// Where the clock can't be asked: the coarsest tick the system may use.
constexpr long long kCoarsestTick = 10'000'000;

}  // namespace

long long FileClockStep() {
  timespec step{};
  if (clock_getres(CLOCK_REALTIME_COARSE, &step) != 0) return kCoarsestTick;
  return static_cast<long long>(step.tv_sec) * kNanosecondsPerSecond + step.tv_nsec;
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
