// Child processes through posix_spawn, with redirections as file actions.
#include "outside/doscmd/child_process.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

#include "outside/doscmd/console.h"

// Handed to posix_spawn as it stands, so a started program gets the interpreter's own environment.
extern char** environ;

namespace doscmd {

namespace {

// Owns the spawn file actions.
class FileActions {
 public:
  FileActions() { posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  // A copy would make two destructors destroy the same file actions.
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  void Duplicate(int from, int to) {
    // A descriptor of -1 adds no action, so the child keeps the interpreter's own stream.
    if (from >= 0) posix_spawn_file_actions_adddup2(&actions_, from, to);
  }
  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

int StatusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  // A program killed by signal 9 gives 137.
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return 1;
}

}  // namespace

ChildResult RunChild(const std::string& hostPath, const std::vector<std::string>& arguments, int inputFd,
                     int outputFd) {
  std::vector<char*> argv;
  // The casts only satisfy the char* element type of argv. The pointers borrow from hostPath and
  // arguments, which outlive the call.
  argv.push_back(const_cast<char*>(hostPath.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  FileActions actions;
  actions.Duplicate(inputFd, 0);
  actions.Duplicate(outputFd, 1);
  FlushOutput();  // what the interpreter wrote comes before what the program writes

  ChildResult result;
  pid_t pid;
  // posix_spawn returns the error number instead of setting errno, and takes hostPath as a path
  // without searching PATH.
  result.error = posix_spawn(&pid, hostPath.c_str(), actions.get(), nullptr, argv.data(), environ);
  if (result.error != 0) return result;
  result.started = true;
  int waitStatus = 0;
  // A signal can interrupt the wait while the child still runs, so EINTR waits again. Any other
  // failure gives status 1 with started still true.
  while (waitpid(pid, &waitStatus, 0) < 0) {
    if (errno != EINTR) {
      result.status = 1;
      return result;
    }
  }
  result.status = StatusOf(waitStatus);
  return result;
}

}  // namespace doscmd
