// Worker threads for compression and extraction.
#include "outside/zip/worker_pool.h"

#include <cstdlib>
#include <system_error>

#include "host/thread_room.h"

namespace zipio {

// Chooses a thread count and runs queued jobs on a set of threads. Enqueue appends under the mutex
// and wakes one thread; each thread loops in Run, taking the oldest job and running it with the
// mutex released. The destructor sets the stop flag, wakes them all and joins.
int WorkerThreadCount(std::uint64_t bytesEach) {
  std::size_t wanted = host::UsableProcessors();
  if (const char* forced = std::getenv("TROVEX_ZIP_THREADS")) {
    if (const int count = std::atoi(forced); count > 0) wanted = std::min(count, 256);
  }
  return static_cast<int>(host::ThreadsThatFit(wanted, bytesEach));
}

WorkerPool::WorkerPool(int threads) {
  try {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Run(); });
  } catch (const std::system_error&) {
    // No room for another thread (memory, a thread limit): work with the ones made.
  }
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (auto& thread : threads_) thread.join();
}

void WorkerPool::Enqueue(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  ready_.notify_one();
}

void WorkerPool::Run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // Stopping alone doesn't end a thread: it leaves only once the queue is empty, so jobs still
      // queued at destruction are run.
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

}  // namespace zipio
