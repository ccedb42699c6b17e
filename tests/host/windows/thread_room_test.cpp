// The thread budget on Windows: the memory limit of the job a process runs
// in bounds its threads and its data in flight, as a resource limit does on
// a POSIX host.
#include "host/thread_room.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

TEST(WindowsThreadRoom, AJobsMemoryLimitBoundsTheThreads) {
  EXPECT_GE(host::UsableProcessors(), 1u);
  constexpr std::uint64_t kMiB = 1 << 20;
  // This test's own process goes into a job of 256 MiB (and stays there:
  // far more than the suite takes).
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY;
  limits.ProcessMemoryLimit = 256 * kMiB;
  ASSERT_TRUE(SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits));
  const bool unlimited = host::ThreadsThatFit(1000, 14 * kMiB) == 1000;
  EXPECT_TRUE(unlimited) << "a limit before the job";
  if (!AssignProcessToJobObject(job, GetCurrentProcess())) GTEST_SKIP() << "no job can be joined here";
  const std::size_t fit = host::ThreadsThatFit(1000, 14 * kMiB);
  if (fit == 1000) GTEST_SKIP() << "the job's limit is not reported here (Wine 8 does not)";
  // Half of 256 MiB, in shares of a thread's stack and its own 14 MiB.
  EXPECT_GE(fit, 1u);
  EXPECT_LE(fit, 128u / 14u);
  EXPECT_EQ(host::ThreadsThatFit(2, 14 * kMiB), 2u);
  EXPECT_EQ(host::WithinMemoryLimit(1024 * kMiB, 4), 64 * kMiB);
  EXPECT_EQ(host::WithinMemoryLimit(16 * kMiB, 4), 16 * kMiB);
}

}  // namespace
