// Child processes through posix_spawn, with redirections as file actions.
#include "host/child_process.h"

#include <signal.h>
#include <spawn.h>

#include <atomic>

#include "host/wait_status.h"

extern char** environ;

namespace host {

namespace {

// Owns the spawn file actions.
class FileActions {
 public:
  FileActions() { posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  void Duplicate(int from, int to) {
    if (from >= 0) posix_spawn_file_actions_adddup2(&actions_, from, to);
  }
  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<pid_t> runningChild{0};
volatile sig_atomic_t signalCame = 0;

// SIGTERM and SIGHUP go on to the program, which may have to clean up (an
// archiver removes its temporary file); SIGINT reached it from the terminal
// already. Either way the interpreter waits for it before it ends.
void PassOn(int signal) {
  if (signalCame == 0) signalCame = signal;
  const pid_t child = runningChild.load();
  if (child > 0 && signal != SIGINT) kill(child, signal);
}

// While it lives, the ending signals are passed on (or held back) instead of
// ending the interpreter while its program still runs; when it goes, a
// signal that came ends the interpreter by that signal.
class SignalsPassedOn {
 public:
  SignalsPassedOn() {
    struct sigaction action {};
    action.sa_handler = PassOn;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    signalCame = 0;
    for (int i = 0; i < 3; ++i) sigaction(kEndingSignals[i], &action, &saved_[i]);
  }
  ~SignalsPassedOn() {
    runningChild.store(0);
    for (int i = 0; i < 3; ++i) sigaction(kEndingSignals[i], &saved_[i], nullptr);
    if (signalCame != 0) raise(signalCame);
  }
  SignalsPassedOn(const SignalsPassedOn&) = delete;
  SignalsPassedOn& operator=(const SignalsPassedOn&) = delete;

 private:
  struct sigaction saved_[3] {};
};

}  // namespace

ChildResult RunChild(const std::string& hostPath, const std::vector<std::string>& arguments, int inputFd,
                     int outputFd) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(hostPath.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  FileActions actions;
  actions.Duplicate(inputFd, 0);
  actions.Duplicate(outputFd, 1);

  ChildResult result;
  SignalsPassedOn passedOn;
  pid_t pid;
  result.error = posix_spawn(&pid, hostPath.c_str(), actions.get(), nullptr, argv.data(), environ);
  if (result.error != 0) return result;
  runningChild.store(pid);
  // A signal that came while it was being started.
  if (signalCame != 0 && signalCame != SIGINT) kill(pid, signalCame);
  result.started = true;
  result.status = WaitForExit(pid).value_or(1);
  return result;
}

}  // namespace host
