// Running trovexcl on a POSIX host: under a recording command interpreter
// (a shell script), and on a pseudo-terminal of its own.
#include "tests/cmdline/trovexcl_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace cmdlinetest {

namespace fs = std::filesystem;

const char* const kSystemDirectories = ":/usr/bin:/bin";

const char* const kSystemInterpreter = "";

std::string ProgramsByName(const std::string& command) { return command; }

// The interpreter trovexcl is given: it notes the directory and the command
// line, hands both to the bundled interpreter, and ends with its status.
std::string TrovexclTree::Recorder(const std::string& afterCommand, testsupport::RunOptions&) const {
  tree_.WriteFile("recorder", "#!/bin/sh\nprintf '%s: %s\\n' \"$(pwd)\" \"$2\" >> '" + log_ + "'\n'" +
                                  testsupport::BinPath("doscmd") + "' \"$@\"\nstatus=$?\n" + afterCommand +
                                  "\nexit $status\n");
  chmod((tree_ / "recorder").c_str(), 0755);
  return tree_ / "recorder";
}

namespace {

// The child's side: trovexcl with the build's programs first on PATH, in W.
[[noreturn]] void ExecOnTerminal(const TrovexclTree& w, const TerminalSession& session, const std::string& logPath) {
  const std::string program = testsupport::BinPath("trovexcl");
  setenv("PATH", (fs::path(program).parent_path().string() + ":/usr/bin:/bin").c_str(), 1);
  unsetenv("COMSPEC");
  if (!session.term.empty()) setenv("TERM", session.term.c_str(), 1);
  if (session.outputToAFile) {
    const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (log < 0 || dup2(log, STDOUT_FILENO) < 0) _exit(127);
  }
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& argument : session.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  if (chdir(w.W().c_str()) != 0) _exit(127);
  execv(program.c_str(), argv.data());
  _exit(127);
}

}  // namespace

TerminalRun RunOnATerminal(const TrovexclTree& w, const TerminalSession& session) {
  TerminalRun run;
  const std::string logPath = w.tree() / "log";
  winsize size{};
  size.ws_col = static_cast<unsigned short>(session.columns);
  size.ws_row = static_cast<unsigned short>(session.rows);
  int terminal = -1;
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, &size);
  if (pid < 0) return run;
  if (pid == 0) ExecOnTerminal(w, session, logPath);
  char buffer[4096];
  bool typed = session.typeKeyOnceShown.empty();
  // The terminal is in line mode: the key arrives with its Enter.
  auto typeKey = [&] { typed = write(terminal, "x\n", 2) == 2; };
  for (;;) {
    pollfd ready{terminal, POLLIN, 0};
    // Silent for long with the text not shown: the program waits unseen, as
    // the user would; the key is typed all the same so that the run ends.
    if (poll(&ready, 1, 20000) == 0 && !typed) {
      typeKey();
      continue;
    }
    const ssize_t n = read(terminal, buffer, sizeof buffer);
    if (n <= 0) break;
    run.terminal.append(buffer, static_cast<size_t>(n));
    if (!typed && run.terminal.find(session.typeKeyOnceShown) != std::string::npos) typeKey();
  }
  close(terminal);
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (session.outputToAFile) run.log = testsupport::ReadFile(logPath);
  return run;
}

}  // namespace cmdlinetest
