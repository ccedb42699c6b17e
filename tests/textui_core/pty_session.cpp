// The pseudo-terminal session: openpty, a child that makes the slave its
// controlling terminal, and a reader of the master side.
#include "tests/textui_core/pty_session.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace textuitest {

PtySession::PtySession(const std::vector<std::string>& argv, int columns, int rows, const Environment& environment) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  child_ = fork();
  if (child_ == 0) {
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    dup2(slave_, 0);
    dup2(slave_, 1);
    dup2(slave_, 2);
    // The terminal of the tests, whatever the one the tests run on says.
    setenv("TERM", "xterm", 1);
    unsetenv("COLORTERM");
    unsetenv("NO_COLOR");
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
}

PtySession::~PtySession() {
  if (child_ > 0 && status_ < 0) {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
}

// Waits up to timeoutMs for output and appends it; false when none came.
bool PtySession::ReadSome(int timeoutMs) {
  pollfd ready{master_, POLLIN, 0};
  if (poll(&ready, 1, timeoutMs) <= 0) return false;
  char buffer[4096];
  const ssize_t got = read(master_, buffer, sizeof buffer);
  if (got <= 0) return false;
  output_.append(buffer, static_cast<std::size_t>(got));
  return true;
}

bool PtySession::Ended() {
  int status = 0;
  if (status_ < 0 && child_ > 0 && waitpid(child_, &status, WNOHANG) == child_) status_ = status;
  return status_ >= 0 || child_ <= 0;
}

bool PtySession::ReadUntil(const std::string& text, std::size_t from) {
  while (output_.find(text, from) == std::string::npos) {
    if (ReadSome(100)) continue;
    if (Ended()) return output_.find(text, from) != std::string::npos;
  }
  return true;
}

void PtySession::Resize(int columns, int rows) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  ioctl(master_, TIOCSWINSZ, &size);
}

void PtySession::Type(const std::string& bytes) {
  [[maybe_unused]] const ssize_t written = write(master_, bytes.data(), bytes.size());
}

void PtySession::Signal(int signal) { kill(child_, signal); }

int PtySession::Finish() {
  // Read while the program runs (so it never blocks on a full terminal),
  // then take what it left before it ended.
  while (!Ended()) {
    ReadSome(100);
  }
  while (ReadSome(0)) {
  }
  return status_;
}

termios PtySession::Modes() const {
  termios modes{};
  tcgetattr(slave_, &modes);
  return modes;
}

}  // namespace textuitest
