// How much parallel work a process has room for: the processors it may run
// on, and the memory its data and address-space limits leave. Under a limit,
// worker threads take at most half of it and each budget of data held in
// flight its share, so that a limit a program fits in with fewer threads
// never fails it for want of memory (every thread's stack counts against it).
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

// The processors this process may run on (its affinity mask, which a
// container or taskset narrows), at least 1.
unsigned UsableProcessors();

// At most `wanted`: as many threads as half of the memory limit holds, each
// with its stack and `bytesEach` of its own.
std::size_t ThreadsThatFit(std::size_t wanted, std::uint64_t bytesEach);

// `budget`, or 1/share of the memory limit when that is less.
std::uint64_t WithinMemoryLimit(std::uint64_t budget, unsigned share);

}  // namespace host
