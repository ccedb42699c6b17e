// Decoding wait statuses.
#include "host/wait_status.h"

#include <sys/wait.h>

#include <cerrno>

namespace host {

std::optional<int> ExitStatusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  // A child ended by SIGKILL (9) gives 137.
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return std::nullopt;
}

std::optional<int> WaitForExit(pid_t pid) {
  int waitStatus = 0;
  // An interrupted wait has not collected the child, so its status can still be asked for again.
  while (waitpid(pid, &waitStatus, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  return ExitStatusOf(waitStatus);
}

}  // namespace host
