// The Windows side of the thread budget: the process's affinity mask, the
// memory limit of the job it runs in, the stack its threads are made with.
#include "host/thread_room.h"

#include <windows.h>

#include <algorithm>
#include <bit>
#include <thread>

#include "host/memory_limit.h"

namespace host {

std::optional<std::uint64_t> MemoryLimit() {
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  if (!QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &limits, sizeof limits, nullptr)) {
    return std::nullopt;  // in no job
  }
  std::optional<std::uint64_t> smallest;
  const DWORD flags = limits.BasicLimitInformation.LimitFlags;
  if ((flags & JOB_OBJECT_LIMIT_PROCESS_MEMORY) != 0) smallest = limits.ProcessMemoryLimit;
  if ((flags & JOB_OBJECT_LIMIT_JOB_MEMORY) != 0) {
    smallest = std::min<std::uint64_t>(smallest.value_or(limits.JobMemoryLimit), limits.JobMemoryLimit);
  }
  return smallest;
}

// A thread reserves the stack the program's header names for it.
std::uint64_t ThreadStackBytes() {
  const auto* image = reinterpret_cast<const BYTE*>(GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
  return nt->OptionalHeader.SizeOfStackReserve;
}

unsigned UsableProcessors() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    return static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process)));
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace host
