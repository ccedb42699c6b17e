// Wait statuses read as a shell reads them, from real children.
#include "host/wait_status.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

#include <gtest/gtest.h>

namespace {

// A child that ends by exit status, or by raising the signal when signal > 0.
pid_t StartChild(int exitStatus, int signal = 0) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (signal != 0) {
      // A child inherits ignored signals across fork. If SIGTERM were ignored, raise would return
      // and the child would exit with 0 instead of dying by the signal.
      struct sigaction deflt {};
      deflt.sa_handler = SIG_DFL;
      sigaction(signal, &deflt, nullptr);
      raise(signal);
    }
    // Leaves without running the exit handlers or flushing the stdio buffers copied from the test
    // process.
    _exit(exitStatus);
  }
  return pid;
}

TEST(WaitStatus, ExitStatusOrOneHundredTwentyEightPlusTheSignal) {
  const struct {
    int exitStatus;
    int signal;
    int expected;
  } cases[] = {
      {0, 0, 0},
      {3, 0, 3},
      {255, 0, 255},
      {0, SIGTERM, 128 + SIGTERM},
      {0, SIGKILL, 128 + SIGKILL},
  };
  for (const auto& c : cases) {
    const pid_t pid = StartChild(c.exitStatus, c.signal);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(host::WaitForExit(pid), std::optional<int>(c.expected)) << c.exitStatus << " " << c.signal;
  }
}

TEST(WaitStatus, NoEndingToTell) {
  EXPECT_EQ(host::WaitForExit(getpid()), std::nullopt) << "the process is no child of itself";

  const pid_t pid = StartChild(0, SIGSTOP);
  ASSERT_GT(pid, 0);
  int waitStatus = 0;
  // WUNTRACED makes the wait return for a stopped child; without it this call would block, since
  // nothing continues the child.
  ASSERT_EQ(waitpid(pid, &waitStatus, WUNTRACED), pid);
  EXPECT_EQ(host::ExitStatusOf(waitStatus), std::nullopt) << "stopped, not ended";
  // SIGKILL ends even a stopped process. Reporting the stop did not reap the child, so its ending
  // can still be collected.
  kill(pid, SIGKILL);
  EXPECT_EQ(host::WaitForExit(pid), std::optional<int>(128 + SIGKILL));
}

}  // namespace
