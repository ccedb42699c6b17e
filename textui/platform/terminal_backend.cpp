// The terminal backend: /dev/tty in raw mode, drawn by the painter, read
// through the key decoder. Every change it makes to the terminal is kept
// with its undo, so the terminal can be put back on StopToolkit, at exit,
// on an ending signal, and around an outside program. When the terminal
// changes its size the whole picture is drawn again from the cell buffer;
// while it is smaller than the screen needs, a one-line notice stands in for
// the picture and keys are dropped (nobody can see what they would choose).
// Where the outside programs' output is to stay, a window opened over it
// first scrolls it up out of the window's rows, and the cursor the program
// left is found by asking the terminal. A picture on the alternate screen
// keeps it while outside programs run, and leaves it at an orderly end with
// the program's last words written on the screen that comes back.
#include "textui/platform/terminal_backend.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "host/fd_io.h"
#include "textui/core/key_decoder.h"
#include "textui/core/terminal_painter.h"
#include "textui/platform/device_changes.h"
#include "textui/platform/exit_text.h"
#include "textui/platform/terminal_signals.h"

namespace textui {

namespace {

using Clock = std::chrono::steady_clock;

termios RawMode(termios mode) {
  // No echo, no line editing, no signal keys, no flow control (so Ctrl-S
  // and Ctrl-Q reach the program), no CR/LF translation of input.
  mode.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  mode.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  mode.c_cflag &= ~(CSIZE | PARENB);
  mode.c_cflag |= CS8;
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  return mode;
}

// NO_COLOR set and not empty asks for no colour at all.
Palette PaletteWanted() {
  const char* noColour = std::getenv("NO_COLOR");
  if (noColour != nullptr && *noColour != '\0') return Palette::kMonochrome;
  const char* colorterm = std::getenv("COLORTERM");
  if (colorterm != nullptr && (std::strstr(colorterm, "truecolor") || std::strstr(colorterm, "24bit"))) {
    return Palette::kTrueColour;
  }
  return Palette::kAnsi16;
}

constexpr std::string_view kTooSmallNotice = "Please make the terminal at least 80 columns wide and 24 rows high.";

bool TooSmall(const winsize& size) { return size.ws_col < kScreenColumns || size.ws_row < kScreenRows - 1; }

// How long the terminal is given to say where its cursor is (over a slow
// link the answer takes a round trip); one that does not answer in that
// time is not asked again.
constexpr int kCursorReportWaitMs = 2000;

class TerminalScreen final : public Backend {
 public:
  TerminalScreen(int fd, int rows, const termios& original, const TerminalUse& use)
      : fd_(fd), palette_(PaletteWanted()), painter_(palette_, rows), pictureRows_(std::min(rows, kScreenRows)),
        original_(original), use_(use) {}

  ~TerminalScreen() override {
    Restore();
    close(fd_);
  }

  // Puts the terminal into the toolkit's state; false (with it put back) when that fails.
  bool TakeOver() {
    if (!CatchEndingSignals() || !CatchResizes()) {
      ReleaseEndingSignals();
      return false;
    }
    changes_.Add({[] {}, [] { ReleaseEndingSignals(); }, true});
    // Kept while an outside program runs, so a resize then is repainted after it.
    changes_.Add({[] {}, [] { ReleaseResizes(); }, true});
    if (use_.alternateScreen) {
      // Kept while an outside program runs too: it draws over the picture,
      // and the screen of before stays as it was.
      changes_.Add({[this] { Send("\x1B[?1049h"); }, [this] { Send("\x1B[?1049l"); }, true});
    }
    const termios raw = RawMode(original_);
    changes_.Add({[this, raw] { tcsetattr(fd_, TCSANOW, &raw); }, [this] { tcsetattr(fd_, TCSANOW, &original_); }});
    // No automatic wrap, so drawing the last column never scrolls the terminal.
    changes_.Add({[this] { Send("\x1B[?7l"); }, [this] { Send("\x1B[?7h"); }});
    // Colours and cursor visibility are set by drawing; undone to the defaults.
    changes_.Add({[] {}, [this] { Send("\x1B[0m\x1B[?25h"); }});
    // Mouse reports, while a widget wants them (ReportMouse); never for an outside program.
    changes_.Add({[this] { SendMouseMode(mouseWanted_); }, [this] { SendMouseMode(false); }});
    changes_.TakeOver();
    return true;
  }

  void Present(const ScreenBuffer& screen) override {
    CheckSignals();
    if (!changes_.Held()) return;
    CheckResize();
    if (tooSmall_) return;
    const std::string bytes = painter_.Paint(screen);
    if (!bytes.empty() && !Send(bytes)) Hangup();
    if (outsideOutput_ && painter_.KnowsEveryCell()) ForgetOutsideOutput();
  }

  Key ReadKey(int timeoutMs) override {
    const Clock::time_point start = Clock::now();
    for (;;) {
      CheckSignals();
      CheckResize();
      if (!keys_.empty()) {
        const Key key = keys_.front();
        keys_.pop_front();
        return key;
      }
      int wait = -1;
      if (timeoutMs >= 0) wait = std::max(0, timeoutMs - Elapsed(start));
      if (decoder_.Holding()) {
        const int pause = std::max(0, kEscapePauseMs - Elapsed(lastByte_));
        wait = wait < 0 ? pause : std::min(wait, pause);
      }
      pollfd ready[2] = {{fd_, POLLIN, 0}, {SignalWakeFd(), POLLIN, 0}};
      const int count = poll(ready, 2, wait);
      if (count < 0 && errno != EINTR) Hangup();
      // Emptied here alone, before the signals are looked at again: one
      // that comes after this wakes the next poll.
      if (count > 0 && (ready[1].revents & POLLIN)) TakeWakeUps();
      // Before the keys are read: those typed after a resize count by the new size.
      CheckResize();
      if (count > 0 && (ready[0].revents & (POLLIN | POLLHUP | POLLERR))) {
        ReadBytes();
        continue;
      }
      std::vector<Key> decoded;
      decoder_.Idle(Elapsed(lastByte_), decoded);
      keys_.insert(keys_.end(), decoded.begin(), decoded.end());
      if (keys_.empty() && timeoutMs >= 0 && Elapsed(start) >= timeoutMs) return Key{};
    }
  }

  void ForgetPicture() override { painter_.Forget(TheScreen()); }

  void SuspendForChild() override { changes_.Suspend(); }

  void ResumeAfterChild() override {
    if (!changes_.Suspended()) return;
    // A Ctrl-C typed while the program ran was its own; a SIGTERM or SIGHUP ends us too.
    ForgetKeyboardInterrupt();
    changes_.Resume();
    CheckSignals();
    painter_.Forget(TheScreen());
    outsideOutput_ = use_.keepsOutsideOutput;
    outputEnd_.reset();
    CheckResize();
  }

  void Restore() override { changes_.Restore(); }

  void End(const ScreenBuffer& screen) override {
    if (!use_.alternateScreen) {
      Backend::End(screen);
      return;
    }
    if (!changes_.Taken()) return;
    Restore();
    Send(TextAboveCursor(screen));  // the program is ending: nothing is left to do when this fails
  }

  void Pause(int milliseconds) override {
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }

  void ReportMouse(bool on) override {
    mouseWanted_ = on;
    if (changes_.Held()) SendMouseMode(on);
  }

  std::optional<CursorPlace> MakeRoomForWindow(int topRow) override {
    if (!outsideOutput_ || !changes_.Held() || tooSmall_) return std::nullopt;
    // The terminal's cursor tells where the output ends only while it is
    // still where the program left it.
    if (!outputEnd_ && painter_.LeavesCursor()) outputEnd_ = AskCursor();
    if (!outputEnd_) return std::nullopt;
    if (outputEnd_->row >= topRow) ScrollOutputAbove(topRow);
    return outputEnd_;
  }

 private:
  static int Elapsed(Clock::time_point since) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
  }

  bool Send(std::string_view bytes) { return host::WriteAll(fd_, bytes); }

  // xterm's button reports (1000) in the SGR form (1006), which carries any
  // column; sent only when the terminal's mode changes. A terminal gone
  // is noticed at the next read, as with the other modes.
  void SendMouseMode(bool on) {
    if (on == mouseOn_) return;
    mouseOn_ = on;
    Send(on ? "\x1B[?1000h\x1B[?1006h" : "\x1B[?1006l\x1B[?1000l");
  }

  void ReadBytes() {
    char buffer[256];
    const ssize_t got = host::ReadSome(fd_, buffer, sizeof buffer);
    if (got <= 0) Hangup();  // the terminal is gone
    lastByte_ = Clock::now();
    std::vector<Key> decoded;
    decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(got)), decoded);
    // Keys typed while the notice stands in for the picture were typed
    // blind: dropped, with a bell to say so.
    if (!tooSmall_) {
      keys_.insert(keys_.end(), decoded.begin(), decoded.end());
    } else if (!decoded.empty() && !Send("\a")) {
      Hangup();
    }
  }

  // Asks the terminal where its cursor is. What is typed meanwhile goes on
  // as keys; nullopt when it does not answer in time (an answer that comes
  // later is still taken out of the keys, never read as one).
  std::optional<CursorPlace> AskCursor() {
    if (!answersCursorReports_) return std::nullopt;
    decoder_.ExpectCursorReport();
    if (!Send("\x1B[6n")) Hangup();
    const Clock::time_point start = Clock::now();
    std::optional<CursorPlace> place;
    while (!place && Elapsed(start) < kCursorReportWaitMs) {
      pollfd ready{fd_, POLLIN, 0};
      const int count = poll(&ready, 1, std::max(0, kCursorReportWaitMs - Elapsed(start)));
      if (count < 0 && errno != EINTR) Hangup();
      CheckSignals();
      if (count > 0) ReadBytes();
      place = decoder_.TakeCursorReport();
    }
    answersCursorReports_ = place.has_value();
    return place;
  }

  // Scrolls the whole terminal up until the outside program's output ends
  // on the row above topRow. The rows that leave the top go into the
  // terminal's scrollback; those from topRow down are then blank, as the
  // program wrote nothing below where its output ends.
  void ScrollOutputAbove(int topRow) {
    winsize size{};
    const int rows = ioctl(fd_, TIOCGWINSZ, &size) == 0 ? size.ws_row : pictureRows_;
    const int lines = outputEnd_->row - topRow + 1;
    outputEnd_->row -= lines;
    const std::string bytes = "\x1B[0m\x1B[" + std::to_string(rows) + ";1H" + std::string(lines, '\n') + "\x1B[" +
                              std::to_string(outputEnd_->row) + ';' + std::to_string(outputEnd_->column) + 'H';
    if (!Send(bytes)) Hangup();
    painter_.Forget(TheScreen());  // every row moved: none shows what the painter remembers
  }

  // The toolkit drew over all the outside program left, or the terminal was cleared.
  void ForgetOutsideOutput() {
    outsideOutput_ = false;
    outputEnd_.reset();
  }

  // An ending signal came: put the terminal back, with the cursor on a line
  // of its own below the picture (not inside a window), then end by it.
  void CheckSignals() {
    const int signal = PendingSignal();
    if (signal == 0 || changes_.Suspended()) return;
    if (changes_.Taken()) Send("\x1B[0m\x1B[" + std::to_string(tooSmall_ ? 1 : pictureRows_) + ";1H\r\n");
    Restore();
    DieBySignal(signal);
  }

  // The terminal changed its size: the whole picture again from the cell
  // buffer on a cleared terminal (what it kept of the old one, cut or
  // rewrapped, is no longer what the painter thinks), or the notice while it
  // is too small.
  void CheckResize() {
    if (changes_.Suspended() || !TakeResize()) return;
    winsize size{};
    if (ioctl(fd_, TIOCGWINSZ, &size) != 0) return;
    tooSmall_ = TooSmall(size);
    std::string bytes = "\x1B[0m\x1B[2J\x1B[1;1H";
    ForgetOutsideOutput();
    if (tooSmall_) {
      keys_.clear();
      bytes += kTooSmallNotice.substr(0, size.ws_col);
    } else {
      pictureRows_ = std::min<int>(size.ws_row, kScreenRows);
      painter_ = TerminalPainter(palette_, pictureRows_);
      bytes += painter_.Paint(TheScreen());
    }
    if (!Send(bytes)) Hangup();
  }

  [[noreturn]] void Hangup() {
    Restore();
    DieBySignal(SIGHUP);
  }

  int fd_;
  Palette palette_;
  TerminalPainter painter_;
  int pictureRows_;  // the rows of the picture the terminal shows (24 or 25)
  bool tooSmall_ = false;
  termios original_;
  DeviceChanges changes_;
  KeyDecoder decoder_;
  std::deque<Key> keys_;
  Clock::time_point lastByte_ = Clock::now();
  TerminalUse use_;
  bool outsideOutput_ = false;  // an outside program wrote on the terminal, and the picture does not yet cover it all
  std::optional<CursorPlace> outputEnd_;  // where that output ends (the cursor it left), once asked
  bool answersCursorReports_ = true;
  bool mouseWanted_ = false;  // a widget asked for mouse reports
  bool mouseOn_ = false;      // the terminal sends them
};

}  // namespace

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) != 0; }

std::shared_ptr<Backend> OpenTerminalBackend(StartResult& result, const TerminalUse& use) {
  result = StartResult::kNoTerminal;
  const int fd = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return nullptr;
  winsize size{};
  termios original{};
  if (!isatty(fd) || ioctl(fd, TIOCGWINSZ, &size) != 0 || tcgetattr(fd, &original) != 0) {
    close(fd);
    return nullptr;
  }
  if (TooSmall(size)) {
    close(fd);
    result = StartResult::kTerminalTooSmall;
    return nullptr;
  }
  auto screen = std::make_shared<TerminalScreen>(fd, size.ws_row, original, use);
  if (!screen->TakeOver()) return nullptr;
  result = StartResult::kStarted;
  return screen;
}

}  // namespace textui
