// How many threads and how much data in flight fit a memory limit, on
// every host.
#include <algorithm>

#include "host/memory_limit.h"
#include "host/thread_room.h"

namespace host {

std::size_t ThreadsThatFit(std::size_t wanted, std::uint64_t bytesEach) {
  const std::optional<std::uint64_t> limit = MemoryLimit();
  if (!limit) return wanted;
  return std::min<std::uint64_t>(wanted, *limit / 2 / (ThreadStackBytes() + bytesEach));
}

std::uint64_t WithinMemoryLimit(std::uint64_t budget, unsigned share) {
  const std::optional<std::uint64_t> limit = MemoryLimit();
  return limit ? std::min(budget, *limit / share) : budget;
}

}  // namespace host
