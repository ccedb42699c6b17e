// tmux on a private socket, run through the test support's program runner.
#include "tests/support/tmux_screen.h"

#include <unistd.h>

#include <cstdio>
#include <vector>

#include "tests/support/run_program.h"

namespace testsupport {

namespace {

constexpr char kTmux[] = "/usr/bin/tmux";
constexpr int kPollMicroseconds = 20000;
// 3000 sleeps of 20 ms make 60 s; the time the captures themselves take comes on top.
constexpr int kPolls = 3000;  // a minute in all

// A server that was just told to end may still hold its socket: each session
// gets a socket of its own.
int sessionsStarted = 0;

}  // namespace

// Passing /dev/null as the configuration keeps the user's own tmux settings out of the test. The
// session name "run" is the target of the later commands that send keys, resize or read the pane,
// so it must stay the same in all of them.
TmuxScreen::TmuxScreen(const std::string& socketDirectory, const std::string& shellCommand, int columns, int rows)
    : socket_(socketDirectory + "/tmux-" + std::to_string(++sessionsStarted) + ".sock") {
  // The shell stays (reading nothing) after the command, so the last
  // screen can still be read.
  std::vector<std::string> argv{kTmux, "-S", socket_, "-f", "/dev/null", "new-session", "-d", "-x",
                                std::to_string(columns), "-y", std::to_string(rows), "-s", "run",
                                shellCommand + "; exec cat >/dev/null"};
  testsupport::RunResult result = testsupport::RunProgram(argv);
  // With -d tmux returns once the session exists, so status 0 tells that the session was made, not
  // that the shell command in it worked.
  started_ = result.status == 0;
  startErrors_ = result.errors;
}

// Ends only the server on this object's socket; another tmux server of the user is not touched.
TmuxScreen::~TmuxScreen() { Tmux({"kill-server"}); }

// Only standard output comes back: callers don't learn of a failed command except by finding the
// output empty or unexpected.
std::string TmuxScreen::Tmux(const std::vector<std::string>& arguments) const {
  std::vector<std::string> argv{kTmux, "-S", socket_};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return testsupport::RunProgram(argv).output;
}

void TmuxScreen::Press(const std::string& key) { Tmux({"send-keys", "-t", "run", key}); }
// -l keeps tmux from looking the text up as a key name: "Enter" is typed as five letters here, but
// is one key in Press.
void TmuxScreen::Type(const std::string& text) { Tmux({"send-keys", "-t", "run", "-l", text}); }
void TmuxScreen::SendBytes(const std::string& bytes) {
  std::vector<std::string> argv{"send-keys", "-t", "run", "-H"};
  // The unsigned type keeps bytes from 0x80 up at two hex digits, so 0xC3 becomes "c3"; a
  // sign-extended value would not fit the buffer of two digits and a terminator.
  for (unsigned char byte : bytes) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", byte);
    argv.emplace_back(hex);
  }
  Tmux(argv);
}
void TmuxScreen::Resize(int columns, int rows) {
  Tmux({"resize-window", "-t", "run", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}
std::string TmuxScreen::Capture() const { return Tmux({"capture-pane", "-p", "-t", "run"}); }
std::string TmuxScreen::CaptureWithAttributes() const { return Tmux({"capture-pane", "-p", "-e", "-t", "run"}); }
bool TmuxScreen::CursorHidden() const { return Flag("cursor_flag") == "0"; }
bool TmuxScreen::AlternateScreen() const { return Flag("alternate_on") == "1"; }
bool TmuxScreen::MouseReported() const { return Flag("mouse_standard_flag") == "1" && Flag("mouse_sgr_flag") == "1"; }

// The line end is cut off so that callers can compare with "0" or "1" exactly. An empty answer
// equals neither, so each of the yes-or-no queries above is then false.
std::string TmuxScreen::Flag(const std::string& name) const {
  std::string value = Tmux({"display-message", "-p", "-t", "run", "#{" + name + "}"});
  if (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

// The screen is tested before the first sleep, so a condition that already holds costs one
// capture. When last is given, it receives the very screen done() accepted, or the final one it
// refused.
bool TmuxScreen::WaitUntil(const std::function<bool(const std::string&)>& done, std::string* last) const {
  std::string screen;
  for (int i = 0; i < kPolls; ++i) {
    screen = Capture();
    if (done(screen)) {
      if (last) *last = screen;
      return true;
    }
    usleep(kPollMicroseconds);
  }
  if (last) *last = screen;
  return false;
}

}  // namespace testsupport
