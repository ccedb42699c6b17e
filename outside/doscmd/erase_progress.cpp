// The erase's progress line, drawn by whichever erase thread finds it due.
#include "outside/doscmd/erase_progress.h"

#include <unistd.h>

#include "outside/doscmd/console.h"

namespace doscmd {

EraseProgress::EraseProgress(std::uint64_t total) : total_(total), line_(STDOUT_FILENO) {
  const std::lock_guard lock(mutex_);
  Draw(false);
}

EraseProgress::~EraseProgress() {
  const std::lock_guard lock(mutex_);
  line_.End();
}

void EraseProgress::Done(std::uint64_t lines) {
  done_.fetch_add(lines, std::memory_order_relaxed);
  if (!line_.onTerminal()) return;
  const std::unique_lock lock(mutex_, std::try_to_lock);
  if (lock.owns_lock()) Draw(false);
}

void EraseProgress::Clear() {
  const std::lock_guard lock(mutex_);
  line_.Clear();
}

void EraseProgress::Finish() {
  const std::lock_guard lock(mutex_);
  Draw(true);
  line_.End();
}

// Precondition: mutex_ held.
void EraseProgress::Draw(bool final) {
  if (!line_.Due(final)) return;
  FlushOutput();  // what the script echoed before stays before the line
  line_.Draw(host::CountProgressLine("Erasing", done_.load(std::memory_order_relaxed), total_, "file", "files",
                                     line_.width()));
}

}  // namespace doscmd
