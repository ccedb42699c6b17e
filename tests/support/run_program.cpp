// One way to run a program for every suite: pipes for its three standard
// streams, a pidfd for its end, and a session of its own, without a
// controlling terminal, whose process group a bounded run kills at the
// bound or at a kill point.
#include "tests/support/run_program.h"

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>

extern char** environ;

namespace testsupport {

namespace {

constexpr std::uint32_t kWatchMask =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_OPEN | IN_ONLYDIR;

std::string ShellQuote(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += (c == '\'') ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The words to exec and the environment, made before the fork so that the
// child only calls what is safe after a fork.
struct ExecPlan {
  std::vector<std::string> words;
  std::vector<std::string> environment;  // NAME=VALUE
};

ExecPlan PlanExec(const std::vector<std::string>& argv, const RunOptions& options) {
  ExecPlan plan;
  if (options.shellPrefix.empty()) {
    plan.words = argv;
  } else {
    std::string line = options.shellPrefix + " exec";
    for (const auto& word : argv) line += " " + ShellQuote(word);
    plan.words = {"/bin/sh", "-c", line};
  }
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    const size_t equals = text.find('=');
    if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& name : options.unsetEnv) variables.erase(name);
  for (const auto& [name, value] : options.setEnv) variables[name] = value;
  for (const auto& [name, value] : variables) plan.environment.push_back(name + "=" + value);
  return plan;
}

std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (auto& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The program runs in a session of its own, a process group that can be
// killed whole, and without a controlling terminal: one it could open
// (the test's own) would be a keyboard a message window waits on.
[[noreturn]] void RunChild(char* const* argv, char* const* envp, const char* directory, int in, int out, int err) {
  setsid();
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  if (*directory != '\0' && chdir(directory) != 0) _exit(126);
  signal(SIGPIPE, SIG_DFL);
  execve(argv[0], argv, envp);
  _exit(127);
}

// Inotify watches on a set of directory trees, following directories that
// appear while the program runs.
class EventCounter {
 public:
  explicit EventCounter(const std::vector<std::string>& roots) {
    if (roots.empty()) return;
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    for (const auto& root : roots) WatchTree(root);
  }
  ~EventCounter() {
    if (fd_ >= 0) close(fd_);
  }
  EventCounter(const EventCounter&) = delete;
  EventCounter& operator=(const EventCounter&) = delete;
  int fd() const { return fd_; }

  // Reads the pending events; returns how many were read.
  int Drain() {
    int count = 0;
    alignas(inotify_event) char buffer[65536];
    ssize_t n;
    while (fd_ >= 0 && (n = read(fd_, buffer, sizeof buffer)) > 0) {
      for (char* p = buffer; p < buffer + n;) {
        auto* event = reinterpret_cast<inotify_event*>(p);
        p += sizeof(inotify_event) + event->len;
        if (event->mask & IN_Q_OVERFLOW) continue;
        ++count;
        if ((event->mask & (IN_CREATE | IN_MOVED_TO)) && (event->mask & IN_ISDIR) && event->len > 0) {
          auto it = paths_.find(event->wd);
          if (it != paths_.end()) WatchTree(it->second + "/" + event->name);
        }
      }
    }
    return count;
  }

 private:
  void WatchTree(const std::string& path) {
    int wd = inotify_add_watch(fd_, path.c_str(), kWatchMask);
    if (wd < 0) return;
    paths_[wd] = path;
    DIR* dir = opendir(path.c_str());
    if (!dir) return;
    while (dirent* entry = readdir(dir)) {
      if (entry->d_type == DT_DIR && std::strcmp(entry->d_name, ".") && std::strcmp(entry->d_name, ".."))
        WatchTree(path + "/" + entry->d_name);
    }
    closedir(dir);
  }

  int fd_ = -1;
  std::map<int, std::string> paths_;
};

double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// Children of ours that a killed program left behind were reparented to us
// (we are their subreaper): end and reap them.
void ReapOrphans() {
  DIR* proc = opendir("/proc");
  if (!proc) return;
  const pid_t self = getpid();
  while (dirent* entry = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    std::ifstream status("/proc/" + std::string(entry->d_name) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("PPid:", 0) == 0) {
        if (std::atoi(line.c_str() + 5) == self) {
          kill(pid, SIGKILL);
          waitpid(pid, nullptr, 0);
        }
        break;
      }
    }
  }
  closedir(proc);
}

long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

// The parent's side of a run: feeds standard input, gathers both outputs,
// counts events, and keeps the bound and the kill point, until the program
// has ended and both outputs are closed (by it and by whatever it started).
class Supervisor {
 public:
  Supervisor(const RunOptions& options, pid_t pid, bool ownGroup, EventCounter& counter, RunResult& result)
      : options_(options), pid_(pid), ownGroup_(ownGroup), counter_(counter), result_(result),
        pidFd_(static_cast<int>(syscall(SYS_pidfd_open, pid, 0))) {}
  ~Supervisor() {
    for (int fd : {in_, out_[0], out_[1], pidFd_}) {
      if (fd >= 0) close(fd);
    }
  }
  Supervisor(const Supervisor&) = delete;
  Supervisor& operator=(const Supervisor&) = delete;

  void Run(int in, int out, int err) {
    in_ = in;
    out_[0] = out;
    out_[1] = err;
    if (options_.standardInput.empty()) Close(in_);
    // Without a pidfd the program's end is waited for once its outputs close.
    if (pidFd_ < 0) exited_ = true;
    const double deadline = options_.hangSeconds > 0 ? Now() + options_.hangSeconds : 0;
    // Once a killed program is reaped, what still holds its outputs open is
    // not waited for: what they hold by then is read below.
    while ((in_ >= 0 || out_[0] >= 0 || out_[1] >= 0 || !exited_) && !(stopped_ && reaped_)) {
      int timeoutMs = -1;
      if (deadline > 0 && !stopped_) {
        timeoutMs = static_cast<int>((deadline - Now()) * 1000);
        if (timeoutMs <= 0) {
          result_.hung = true;
          Stop();
          continue;
        }
      }
      pollfd fds[5] = {{out_[0], POLLIN, 0}, {out_[1], POLLIN, 0}, {in_, POLLOUT, 0},
                       {exited_ ? -1 : counter_.fd(), POLLIN, 0}, {exited_ ? -1 : pidFd_, POLLIN, 0}};
      if (poll(fds, 5, timeoutMs) < 0 && errno != EINTR) break;
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) ReadOutput(i);
      }
      if (fds[2].fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) Feed();
      if (fds[3].fd >= 0 && (fds[3].revents & POLLIN)) CountEvents();
      if (fds[4].fd >= 0 && (fds[4].revents & POLLIN)) Reap();
    }
    if (!reaped_) Reap();
    ReadWhatIsLeft();
    result_.events += counter_.Drain();
  }

 private:
  static void Close(int& fd) {
    close(fd);
    fd = -1;
  }

  void ReadOutput(int which) {
    char buffer[65536];
    const ssize_t n = read(out_[which], buffer, sizeof buffer);
    if (n > 0) {
      (which == 0 ? result_.output : result_.errors).append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {  // the end, or nothing more without waiting
      Close(out_[which]);
    }
  }

  // Reads what the outputs hold without waiting for more.
  void ReadWhatIsLeft() {
    for (int which = 0; which < 2; ++which) {
      if (out_[which] < 0) continue;
      fcntl(out_[which], F_SETFL, O_NONBLOCK);
      while (out_[which] >= 0) ReadOutput(which);
    }
  }

  void Feed() {
    const std::string& input = options_.standardInput;
    const ssize_t n = write(in_, input.data() + fed_, input.size() - fed_);
    if (n > 0) fed_ += static_cast<size_t>(n);
    if ((n < 0 && errno != EINTR && errno != EAGAIN) || fed_ == input.size()) Close(in_);
  }

  void CountEvents() {
    result_.events += counter_.Drain();
    if (options_.killAfterEvents > 0 && result_.events >= options_.killAfterEvents && !stopped_) {
      result_.killed = true;
      Stop();
    }
  }

  // Kills the program's group; what it left running elsewhere is ended once
  // it has been reaped.
  void Stop() {
    stopped_ = true;
    // The group is the session the child makes as it starts; a kill before
    // that reaches the child alone.
    if (ownGroup_ && kill(-pid_, SIGKILL) != 0) kill(pid_, SIGKILL);
    if (reaped_) ReapOrphans();
  }

  void Reap() {
    int status = 0;
    rusage usage{};
    while (wait4(pid_, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    reaped_ = exited_ = true;
    result_.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result_.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    result_.peakRssKb = usage.ru_maxrss;
    if (stopped_) Stop();
  }

  const RunOptions& options_;
  const pid_t pid_;
  const bool ownGroup_;
  EventCounter& counter_;
  RunResult& result_;
  const int pidFd_;
  int in_ = -1;
  int out_[2] = {-1, -1};
  size_t fed_ = 0;
  bool exited_ = false;  // the program's end was seen (or can't be watched)
  bool reaped_ = false;
  bool stopped_ = false;  // its group was killed: no bound or kill point any more
};

}  // namespace

RunResult RunProgram(const std::vector<std::string>& argv, const RunOptions& options) {
  // A child that stops reading its input must not kill the test with SIGPIPE.
  static const bool ignoringSigpipe = (signal(SIGPIPE, SIG_IGN), true);
  (void)ignoringSigpipe;
  const bool bounded = options.hangSeconds > 0 || options.killAfterEvents > 0;
  if (bounded) {
    static const bool subreaper = (prctl(PR_SET_CHILD_SUBREAPER, 1), true);
    (void)subreaper;
  }
  RunResult result;
  // The child's peak resident set starts from ours at the fork: hand the
  // heap's free pages back first so that the figure is the program's own.
  malloc_trim(0);
  result.parentRssKb = ResidentKb();
  EventCounter counter(options.watchRoots);
  ExecPlan plan = PlanExec(argv, options);
  std::vector<char*> words = Pointers(plan.words);
  std::vector<char*> environment = Pointers(plan.environment);
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return result;
  pid_t pid = fork();
  if (pid == 0) RunChild(words.data(), environment.data(), options.directory.c_str(), in[0], out[1], err[1]);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (pid < 0) {
    for (int fd : {in[1], out[0], err[0]}) close(fd);
    return result;
  }
  // Feeding never blocks: a program that writes before it reads is read meanwhile.
  fcntl(in[1], F_SETFL, O_NONBLOCK);
  Supervisor(options, pid, bounded, counter, result).Run(in[1], out[0], err[0]);
  return result;
}

}  // namespace testsupport
