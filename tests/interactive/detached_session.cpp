// The in-process tests run the operations, and the viewer that one of them
// starts opens the controlling terminal. So that it can't take over the
// terminal of whoever runs the tests (it finds none and ends at once), the
// test program leaves its terminal before any test runs: it starts a session
// of its own, through a child process when it leads its process group.
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool LeaveControllingTerminal() {
  if (setsid() >= 0) return true;
  pid_t child = fork();
  if (child < 0) return false;
  if (child > 0) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }
  return setsid() >= 0;
}

[[maybe_unused]] const bool leftTerminal = LeaveControllingTerminal();

}  // namespace
