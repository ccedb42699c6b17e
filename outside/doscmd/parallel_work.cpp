// The thread pool of the erase runs, made for each run and joined at its end.
#include "outside/doscmd/parallel_work.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "host/thread_room.h"

namespace doscmd {

namespace {

constexpr std::size_t kMaxThreads = 16;

// Not fitted to the processors: an erase mostly waits for the disk (a file
// system mounted with discard trims a file's blocks while its erase waits),
// so a machine of two processors keeps as many in flight as one of sixteen.
std::size_t ThreadCount() { return std::max<std::size_t>(1, host::ThreadsThatFit(kMaxThreads, 0)); }

}  // namespace

void ForEachInParallel(std::size_t count, const std::function<void(std::size_t)>& work) {
  std::atomic<std::size_t> next{0};
  std::mutex failureMutex;
  std::exception_ptr failure;
  auto drain = [&] {
    try {
      for (std::size_t i = next++; i < count; i = next++) work(i);
    } catch (...) {
      next = count;
      std::lock_guard lock(failureMutex);
      if (!failure) failure = std::current_exception();
    }
  };
  {
    const std::size_t threads = std::min(count, ThreadCount());
    std::vector<std::jthread> helpers;
    helpers.reserve(threads);
    try {
      for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(drain);
    } catch (const std::system_error&) {
      // No more threads to be had: fewer do the same work.
    }
    drain();
  }  // the helpers are joined here
  if (failure) std::rethrow_exception(failure);
}

}  // namespace doscmd
