// Work spread over threads: erasing mostly waits for the disk, so the
// erase runs take more threads than cores.
#pragma once

#include <cstddef>
#include <functional>

namespace doscmd {

// Calls work(0) ... work(count - 1) on up to twice as many threads as this
// process has processors (at most 16), this one included; returns when all
// are done. When the system can make no further thread, the threads made so
// far do the rest. An exception thrown by work (no memory) stops the others
// from taking more and is thrown again here, once all have stopped.
void ForEachInParallel(std::size_t count, const std::function<void(std::size_t)>& work);

}  // namespace doscmd
