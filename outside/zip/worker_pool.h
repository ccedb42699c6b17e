// A fixed set of worker threads taking jobs in submission order. Callers
// keep the futures and consume results in their own fixed order, so what
// they produce never depends on how many threads ran the jobs.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace zipio {

// The number of worker threads to use: TROVEX_ZIP_THREADS when it holds a
// positive number, else the number of processors this process may run on;
// under a memory limit, no more than fit in it, each holding bytesEach (0
// when not even one does: the jobs then run in the submitting thread).
int WorkerThreadCount(std::uint64_t bytesEach);

// Threads the system refuses to make are done without: the pool runs on
// those it got, and with none at all each job runs within Submit.
class WorkerPool {
 public:
  explicit WorkerPool(int threads);
  ~WorkerPool();  // finishes queued jobs, then joins
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  template <typename Result>
  std::future<Result> Submit(std::function<Result()> job) {
    auto task = std::make_shared<std::packaged_task<Result()>>(std::move(job));
    std::future<Result> future = task->get_future();
    if (threads_.empty()) {
      (*task)();
    } else {
      Enqueue([task] { (*task)(); });
    }
    return future;
  }

 private:
  void Enqueue(std::function<void()> job);
  void Run();

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace zipio
