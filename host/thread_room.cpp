// The POSIX side of the thread budget: the affinity mask, the resource
// limits, the default stack of a new thread.
#include "host/thread_room.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <optional>
#include <thread>

#include "host/memory_limit.h"

namespace host {

// The smaller of the soft data and address-space limits, if either is set.
std::optional<std::uint64_t> MemoryLimit() {
  std::optional<std::uint64_t> smallest;
  for (const int resource : {RLIMIT_DATA, RLIMIT_AS}) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) continue;
    smallest = std::min<std::uint64_t>(smallest.value_or(limit.rlim_cur), limit.rlim_cur);
  }
  return smallest;
}

// The stack a new thread is made with: the process's default size.
std::uint64_t ThreadStackBytes() {
  constexpr std::uint64_t kUsualStack = 8u << 20;
  pthread_attr_t attributes;
  if (pthread_getattr_default_np(&attributes) != 0) return kUsualStack;
  std::size_t size = 0;
  const bool known = pthread_attr_getstacksize(&attributes, &size) == 0 && size > 0;
  pthread_attr_destroy(&attributes);
  return known ? size : kUsualStack;
}

unsigned UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // A failed call or an empty mask falls through to hardware_concurrency, which may itself return
  // 0.
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace host
