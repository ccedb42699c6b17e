// Work spread over threads: erasing mostly waits for the disk, so the
// erase runs take as many threads as may wait on it, whatever the cores.
#pragma once

#include <cstddef>
#include <functional>

namespace doscmd {

// Calls work(0) ... work(count - 1) on up to 16 threads, this one included,
// as many as the memory limit leaves room for; returns when all are done.
// When the system can make no further thread, the threads made so far do
// the rest. An exception thrown by work (no memory) stops the others
// from taking more and is thrown again here, once all have stopped.
void ForEachInParallel(std::size_t count, const std::function<void(std::size_t)>& work);

}  // namespace doscmd
