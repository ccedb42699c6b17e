/*
 * Lets a test act on a running erase at a chosen point and check what it left. One class blocks
 * the interpreter inside the kernel: a responder thread answers fanotify permission events, a
 * second thread runs the test's callback, and an eventfd tells the responder to release the opens
 * or to end. Another puts a shell script in the interpreter's place and trades a READY file and a
 * GO pipe with a watcher thread. Each class undoes its setup in its destructor, so an object has
 * to outlive the run it affects.
 */
#include "tests/reliability/hostile_erase_kit.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/fanotify.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

#include "tests/support/run_program.h"

namespace reliability {

namespace {

namespace fs = std::filesystem;

// The words of a process's command line; empty when it is gone.
std::vector<std::string> CommandWords(pid_t pid) {
  // Each word in cmdline ends with a NUL, so "doscmd\0/C\0SUBDEL\0" gives three words.
  const std::string text = testsupport::ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c != '\0') {
      word += c;
      continue;
    }
    words.push_back(word);
    word.clear();
  }
  return words;
}

std::string Upper(std::string text) {
  // toupper is undefined for negative values, which a plain char above 127 may be, hence the
  // unsigned cast.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// "doscmd /C SUBDEL": the interpreter running the erase script, not the one
// running the line that writes it.
bool RunsTheEraseScript(pid_t pid) {
  const std::vector<std::string> words = CommandWords(pid);
  return words.size() == 3 && fs::path(words[0]).filename() == "doscmd" && Upper(words[1]) == "/C" &&
         Upper(words[2]) == "SUBDEL";
}

pid_t ParentOf(pid_t pid) {
  const std::string stat = testsupport::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  // The program name stands in parentheses and may itself hold blanks or ')', so parsing starts
  // after the last one: "42 (a) b) S 7" gives state S and parent 7.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(stat.substr(close + 1));
  char state = 0;
  pid_t parent = 0;
  rest >> state >> parent;
  return parent;
}

// The opener stays blocked until this response is written. The response names the event by its
// descriptor, so the close comes after the write.
void Answer(int fanotify, int fd, std::uint32_t response) {
  const fanotify_response answer{fd, response};
  (void)!write(fanotify, &answer, sizeof answer);
  close(fd);
}

}  // namespace

// --- The second user -------------------------------------------------------

std::vector<std::string> AsUser(const testsupport::OtherUser& user, const std::vector<std::string>& command) {
  std::vector<std::string> words = {"/usr/bin/setpriv", "--reuid=" + std::to_string(user.uid),
                                    "--regid=" + std::to_string(user.gid), "--clear-groups", "--"};
  words.insert(words.end(), command.begin(), command.end());
  return words;
}

int RunAsUser(const testsupport::OtherUser& user, const std::string& shellLine, const std::vector<std::string>& args) {
  // The last "sh" becomes $0, so that args start at $1.
  std::vector<std::string> command = {"/bin/sh", "-c", shellLine, "sh"};
  command.insert(command.end(), args.begin(), args.end());
  return RunBounded(AsUser(user, command)).status;
}

bool OpenToUser(const ShrinkBench& bench, const testsupport::OtherUser& user) {
  chmod(bench.temp().path().c_str(), 0755);
  return RunAsUser(user, "cd \"$1\"", {bench.work()}) == 0;
}

// --- A hold of the erase -----------------------------------------------------

std::string EraseHold::Missing() {
  // Uses the constructor's flags, so a refusal there shows up here first. The mark on a directory
  // is not tried.
  const int fd = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "fanotify's permission events can't be had here (they need CAP_SYS_ADMIN): " +
                     std::string(strerror(errno));
  close(fd);
  return "";
}

EraseHold::EraseHold(const std::string& directory, std::function<void(const HeldErase&)> whileHeld)
    : whileHeld_(std::move(whileHeld)),
      fanotify_(fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_CLOEXEC)),
      wake_(eventfd(0, EFD_CLOEXEC)) {
  // FAN_EVENT_ON_CHILD covers entries directly in the directory, not deeper ones. After a failure
  // no responder starts and held() stays false.
  if (fanotify_ < 0 || wake_ < 0 ||
      fanotify_mark(fanotify_, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_ONDIR | FAN_EVENT_ON_CHILD, AT_FDCWD,
                    directory.c_str()) != 0) {
    ADD_FAILURE() << "no hold can be put on " << directory << ": " << strerror(errno);
    return;
  }
  // Comes last: from the mark onward opens in the directory block, and this thread is what answers
  // them.
  responder_ = std::thread([this] { Respond(); });
}

EraseHold::~EraseHold() {
  // Set before the wake, so the responder sees it when it wakes. The join precedes the closes
  // because the responder still uses both descriptors.
  ending_ = true;
  const std::uint64_t one = 1;
  if (wake_ >= 0) (void)!write(wake_, &one, sizeof one);
  if (responder_.joinable()) responder_.join();
  for (int fd : {fanotify_, wake_}) {
    if (fd >= 0) close(fd);
  }
}

// Answers every open at once but the erase's first in the directory, which
// waits (with the erase's later ones) while the actions run on a thread of
// their own: they may open files there too.
void EraseHold::Respond() {
  HeldErase erase;
  std::vector<int> waiting;  // the erase's opens, held
  std::thread actions;
  bool done = false;
  auto letGo = [&] {
    for (int fd : waiting) Answer(fanotify_, fd, FAN_ALLOW);
    waiting.clear();
  };
  while (true) {
    pollfd fds[2] = {{fanotify_, POLLIN, 0}, {wake_, POLLIN, 0}};
    // After EINTR both revents are still 0, so the loop just polls again.
    if (poll(fds, 2, -1) < 0 && errno != EINTR) break;
    if (fds[1].revents & POLLIN) {
      std::uint64_t count = 0;
      (void)!read(wake_, &count, sizeof count);
      // Either the finished callback or the destructor may have sent this wake. In the second case
      // the join waits for the callback, so the held opens are not released early.
      if (actions.joinable() && held_) {
        actions.join();
        done = true;
        letGo();
      }
      if (ending_) break;
    }
    if (!(fds[0].revents & POLLIN)) continue;
    alignas(fanotify_event_metadata) char buffer[4096];
    const ssize_t length = read(fanotify_, buffer, sizeof buffer);
    if (length <= 0) continue;
    auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
    for (ssize_t left = length; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
      // An event without a descriptor, such as a queue overflow, has no opener waiting for an
      // answer.
      if (event->fd < 0) continue;
      // The command line is read only until an interpreter is found; after that its pid decides.
      // Once done is set, its opens pass like the rest.
      const bool theErase = !done && (event->pid == erase.interpreter || (erase.interpreter == 0 &&
                                                                          RunsTheEraseScript(event->pid)));
      if (!theErase) {
        Answer(fanotify_, event->fd, FAN_ALLOW);
        continue;
      }
      waiting.push_back(event->fd);
      if (erase.interpreter != 0) continue;
      // The interpreter is blocked in its open here, so its parent can still be read from /proc.
      erase = {event->pid, ParentOf(event->pid)};
      held_ = true;
      // The callback gets its own copy of erase, and its wake makes the loop above join this
      // thread and release the opens.
      actions = std::thread([this, erase] {
        whileHeld_(erase);
        const std::uint64_t one = 1;
        (void)!write(wake_, &one, sizeof one);
      });
    }
  }
  // Matters when poll failed and left the loop with the callback still running.
  if (actions.joinable()) actions.join();
  letGo();
}

EraseStart::EraseStart(ShrinkBench& bench, std::function<void()> whileStopped)
    : bench_(bench), whileStopped_(std::move(whileStopped)) {
  if (mkfifo((place_ / "GO").c_str(), 0600) != 0) ADD_FAILURE() << "no pipe for the erase's start";
  // Only the arguments "/C SUBDEL" make the script create READY and block on GO; other calls go
  // straight to exec, which keeps the pid and passes the arguments on.
  WriteExecutable(place_ / "interpreter", "#!/bin/sh\nif [ \"$*\" = '/C SUBDEL' ]; then : > '" + place_ / "READY" +
                                              "'; read go < '" + place_ / "GO" + "'; fi\nexec '" +
                                              testsupport::BinPath("doscmd") + "' \"$@\"\n");
  bench_.InterpreterBeside(place_ / "interpreter");
  watcher_ = std::thread([this] { Watch(); });
}

EraseStart::~EraseStart() {
  ending_ = true;
  watcher_.join();
  bench_.InterpreterBeside("");
}

void EraseStart::Watch() {
  // READY is tested before ending_, so an interpreter already stopped is still let go.
  while (!testsupport::PathExists(place_ / "READY")) {
    if (ending_) return;
    usleep(1000);
  }
  whileStopped_();
  // Set before GO is written, so it is true by the time the released run can finish.
  reached_ = true;
  // Opening a pipe for writing waits for a reader, so the line can't arrive before the script
  // reads.
  const int go = open((place_ / "GO").c_str(), O_WRONLY | O_CLOEXEC);
  (void)!write(go, "\n", 1);
  close(go);
}

// --- Programs beside a run -----------------------------------------------------

Background::Background(const std::vector<std::string>& argv) {
  // execv wants writable char pointers. They are built before the fork, since allocating in the
  // child could hang on a lock another thread held.
  std::vector<std::string> words = argv;
  std::vector<char*> pointers;
  for (auto& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    // Only what is safe after a fork, until exec.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The death signal covers only a parent that dies after prctl; a changed parent here means it
    // died before.
    if (getppid() != parent) _exit(127);
    setpgid(0, 0);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execv(pointers[0], pointers.data());
    _exit(127);
  }
  // Set in both processes, so the group exists whichever of them runs first.
  if (pid_ > 0) setpgid(pid_, pid_);
}

Background::~Background() {
  // Without this, a failed fork's -1 would turn the kill below into one of process 1.
  if (pid_ <= 0) return;
  kill(-pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

bool AppearsSoon(const std::string& path) {
  // At most 1000 sleeps of 10 ms, about 10 seconds, then one last look.
  for (int turn = 0; turn < 1000 && !testsupport::PathExists(path); ++turn) usleep(10000);
  return testsupport::PathExists(path);
}

// --- A small file system ---------------------------------------------------------

SmallFileSystem::SmallFileSystem(const std::string& where, const std::string& size) : where_(where) {
  mounted_ = mount("tmpfs", where.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
}

SmallFileSystem::~SmallFileSystem() {
  // Detaching works even while something still has files open there.
  if (mounted_) umount2(where_.c_str(), MNT_DETACH);
}

// --- Small facts about files ---------------------------------------------------

int ModeOf(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

long OwnerOf(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_uid) : -1;
}

std::vector<std::string> ExtraAclEntries(const std::string& path) {
  const RunResult shown = RunBounded({"/usr/bin/getfacl", "--omit-header", "--absolute-names", "--", path});
  // Returned as an entry, so a caller expecting an empty list fails and shows the reason.
  if (shown.status != 0) return {"getfacl failed: " + shown.errors};
  std::vector<std::string> extra;
  std::istringstream lines(shown.output);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    // Entries with an empty qualifier repeat the mode: "user::rw-" is dropped, while
    // "user:1001:rw-" and "mask::r--" are kept.
    if (line.rfind("user::", 0) != 0 && line.rfind("group::", 0) != 0 && line.rfind("other::", 0) != 0)
      extra.push_back(line);
  }
  return extra;
}

std::string DosPath(const std::string& hostPath) {
  std::string dos = "C:" + hostPath;
  std::replace(dos.begin(), dos.end(), '/', '\\');
  return dos;
}

}  // namespace reliability
