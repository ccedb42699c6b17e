/*
 * Runs one program in its own process group, with its standard streams in memory files, and
 * reports how it ended, what it wrote, its peak memory and how many events it caused in watched
 * directories. Spawn prepares words, environment and watches before the fork, then polls until the
 * program exits, the deadline passes or enough events have come to kill it. Only then does it reap
 * the child and read the streams. The first call changes this whole process: it becomes a
 * subreaper and ignores SIGPIPE.
 */
#include "tests/reliability/spawn.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <malloc.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

extern char** environ;

namespace reliability {

namespace {

// One new file written in a watched directory counts as three events: create, open and close after
// writing. IN_ONLYDIR makes the watch fail on anything but a directory.
constexpr uint32_t kWatchMask =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_OPEN | IN_ONLYDIR;

// A memory file, unlike a pipe, never fills up and blocks the program while nobody reads. The
// offset is shared with the child through dup2, so it must be put back to 0 or the child would
// find end of file at once.
int MemoryFile(const std::string& content) {
  int fd = memfd_create("spawn", 0);
  if (fd >= 0 && !content.empty()) {
    size_t done = 0;
    while (done < content.size()) {
      ssize_t n = write(fd, content.data() + done, content.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    lseek(fd, 0, SEEK_SET);
  }
  return fd;
}

std::string ReadAll(int fd) {
  std::string text;
  // The child's writes moved the shared offset to the end, so reading has to start over from 0.
  lseek(fd, 0, SEEK_SET);
  char buffer[65536];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  return text;
}

// The words to exec and the environment, made before the fork so that the
// child only calls what is safe after a fork.
struct ExecPlan {
  std::vector<std::string> words;
  std::vector<std::string> environment;  // NAME=VALUE
};

ExecPlan PlanExec(const std::vector<std::string>& argv, const SpawnOptions& options) {
  ExecPlan plan;
  if (options.shellPrefix.empty()) {
    plan.words = argv;
  } else {
    // The shell replaces itself through exec, so the pid, status and memory figures are the
    // program's own. Each word is single-quoted, with a quote inside it closed, escaped and
    // reopened: it's becomes 'it'\''s'.
    std::string line = options.shellPrefix + " exec";
    for (const auto& word : argv) {
      line += " '";
      for (char c : word) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
      line += "'";
    }
    plan.words = {"/bin/sh", "-c", line};
  }
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    const size_t equals = text.find('=');
    if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  // Removal comes before setting, so a name in both lists ends up set.
  for (const auto& name : options.unsetEnv) variables.erase(name);
  for (const auto& [name, value] : options.setEnv) variables[name] = value;
  for (const auto& [name, value] : variables) plan.environment.push_back(name + "=" + value);
  return plan;
}

// The pointers lead into the strings of words, which must stay alive and unchanged until the exec.
// The closing null is the end mark execve needs.
std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (auto& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

[[noreturn]] void RunChild(char* const* argv, char* const* envp, const std::string& directory, int in, int out,
                           int err) {
  setpgid(0, 0);
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  // _exit skips the exit handlers and stream buffers copied from the parent by the fork.
  if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(126);
  // An ignored signal stays ignored across exec, so the parent's SIGPIPE setting is undone here.
  signal(SIGPIPE, SIG_DFL);
  // execve doesn't search PATH, so the first word must be a path; a relative one resolves after
  // the chdir above.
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
  int fd() const { return fd_; }

  // Reads the pending events; returns how many were read.
  int Drain() {
    int count = 0;
    alignas(inotify_event) char buffer[65536];
    ssize_t n;
    while ((n = read(fd_, buffer, sizeof buffer)) > 0) {
      for (char* p = buffer; p < buffer + n;) {
        auto* event = reinterpret_cast<inotify_event*>(p);
        // Records vary in length: len covers the name and its padding, and is 0 when there is no
        // name.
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
    // The watch is set before the directory is listed, so a subdirectory made in between shows up
    // as an event, in the listing or both. Watching one twice is harmless, since inotify returns
    // the same descriptor and the path is merely stored again.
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
    // Names that aren't numbers, such as "self", convert to 0 and are skipped.
    if (pid <= 0) continue;
    std::ifstream status("/proc/" + std::string(entry->d_name) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("PPid:", 0) == 0) {
        // Every direct child of this process matches, not just those of the program that was
        // killed, so no other child may be wanted at this point.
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

}  // namespace

SpawnResult Spawn(const std::vector<std::string>& argv, const SpawnOptions& options) {
  static const bool subreaper = (prctl(PR_SET_CHILD_SUBREAPER, 1), signal(SIGPIPE, SIG_IGN), true);
  (void)subreaper;
  SpawnResult result;
  // The child's peak resident set starts from ours at the fork: hand the
  // heap's free pages back first so that the figure is the program's own.
  malloc_trim(0);
  result.parentRssKb = ResidentKb();
  EventCounter counter(options.watchRoots);
  ExecPlan plan = PlanExec(argv, options);
  std::vector<char*> words = Pointers(plan.words);
  std::vector<char*> environment = Pointers(plan.environment);
  int in = MemoryFile(options.standardInput);
  int out = MemoryFile("");
  int err = MemoryFile("");
  pid_t pid = fork();
  if (pid == 0) RunChild(words.data(), environment.data(), options.directory, in, out, err);
  // Parent and child both set the group, so it exists whichever runs first, before any kill(-pid).
  // If the child has already reached its exec, this call fails harmlessly.
  setpgid(pid, pid);
  int pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));

  const double deadline = Now() + options.hangSeconds;
  bool stopped = false;
  while (!stopped) {
    // poll ignores a negative descriptor, which is what the counter gives when no roots are
    // watched.
    pollfd fds[2] = {{pidFd, POLLIN, 0}, {counter.fd(), POLLIN, 0}};
    // The wait is worked out again on each pass, so events and interrupted polls don't extend the
    // deadline.
    const int waitMs = static_cast<int>((deadline - Now()) * 1000);
    if (waitMs <= 0) {
      result.hung = true;
      break;
    }
    if (poll(fds, 2, waitMs) < 0 && errno != EINTR) break;
    if (counter.fd() >= 0 && (fds[1].revents & POLLIN)) {
      result.events += counter.Drain();
      // Events arrive in batches, so the total may pass the limit: with a limit of 5, reads of 3
      // and then 4 kill at 7.
      if (options.killAfterEvents > 0 && result.events >= options.killAfterEvents) {
        kill(-pid, SIGKILL);
        result.killed = true;
        break;
      }
    }
    if (fds[0].revents & POLLIN) stopped = true;
  }
  if (result.hung) kill(-pid, SIGKILL);
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  if (result.killed || result.hung) {
    // Group members go first; processes that moved to another group and were reparented here are
    // left to ReapOrphans.
    kill(-pid, SIGKILL);
    ReapOrphans();
  }
  // Picks up events that came after the last read in the loop.
  if (counter.fd() >= 0) result.events += counter.Drain();
  // A death by signal is given the shell's way: SIGKILL, 9, becomes 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  result.peakRssKb = usage.ru_maxrss;
  result.output = ReadAll(out);
  result.errors = ReadAll(err);
  if (pidFd >= 0) close(pidFd);
  close(in);
  close(out);
  close(err);
  return result;
}

bool Crashed(const SpawnResult& result) {
  // A run ended by killAfterEvents normally carries SIGKILL as its signal and so counts as crashed
  // too. A nonzero exit status alone does not.
  if (result.signal != 0 || result.hung) return true;
  for (const char* mark : {"AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer", "runtime error:"}) {
    if (result.errors.find(mark) != std::string::npos || result.output.find(mark) != std::string::npos) return true;
  }
  return false;
}

}  // namespace reliability
