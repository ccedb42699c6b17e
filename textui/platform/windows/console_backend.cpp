// The terminal backend on Windows: the console, written cell by cell with
// WriteConsoleOutputW and read as input records with ReadConsoleInputW.
//
// The console API is used rather than virtual-terminal sequences: every
// Windows console (and Wine's) takes it, it places a cell and its attribute
// exactly where they belong without any escape to parse or any scrolling
// when the last cell is written, and the attribute bytes are the console's
// own. Keys come as virtual-key codes with the modifiers held, so nothing
// has to be decoded and Esc needs no pause.
//
// Every change made to the console is kept with its undo, so it is put back
// on StopToolkit, at exit, on a control event and around an outside
// program. trovex's picture goes on a screen buffer of its own (the
// console's alternate screen), made the active one for the program's life;
// the buffer of before, with the user's shell text, comes back at the end.
#include <windows.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "textui/platform/device_changes.h"
#include "textui/platform/exit_text.h"
#include "textui/platform/terminal_backend.h"
#include "textui/platform/terminal_signals.h"
#include "textui/platform/windows/console_cells.h"
#include "textui/platform/windows/console_input.h"
#include "textui/platform/windows/console_signals.h"
#include "textui/platform/windows/console_text.h"
#include "textui/platform/windows/unique_handle.h"

namespace textui {

namespace {

constexpr std::wstring_view kTooSmallNotice =
    L"Please make the console window at least 80 columns wide and 24 rows high.";

bool MonochromeWanted() {
  const char* noColour = std::getenv("NO_COLOR");
  return noColour != nullptr && *noColour != '\0';
}

// The visible part of a screen buffer; false when it can't be read.
bool VisibleWindow(HANDLE buffer, SMALL_RECT& window) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(buffer, &info)) return false;
  window = info.srWindow;
  return true;
}

int WidthOf(const SMALL_RECT& window) { return window.Right - window.Left + 1; }
int HeightOf(const SMALL_RECT& window) { return window.Bottom - window.Top + 1; }
bool TooSmall(const SMALL_RECT& window) {
  return WidthOf(window) < kScreenColumns || HeightOf(window) < kScreenRows - 1;
}

class ConsoleScreen final : public Backend {
 public:
  ConsoleScreen(UniqueHandle input, UniqueHandle output, const TerminalUse& use)
      : inputHandle_(std::move(input)), outputHandle_(std::move(output)), input_(inputHandle_.get()),
        output_(outputHandle_.get()), picture_(output_), monochrome_(MonochromeWanted()), use_(use) {}

  ~ConsoleScreen() override { Restore(); }

  bool TakeOver() {
    if (!CatchEndingSignals() || !GetConsoleMode(input_, &originalInputMode_) ||
        !GetConsoleCursorInfo(output_, &originalCursor_)) {
      ReleaseEndingSignals();
      return false;
    }
    changes_.Add({[] {}, [] { ReleaseEndingSignals(); }, true});
    if (use_.alternateScreen && !MakeAlternateScreen()) {
      ReleaseEndingSignals();
      return false;
    }
    changes_.Add({[this] { SetConsoleMode(input_, RawInputMode(mouseWanted_)); },
                  [this] { SetConsoleMode(input_, originalInputMode_); }});
    // The cursor's shape and visibility are set by drawing; undone to the shape of before.
    changes_.Add({[] {}, [this] {
                    SetConsoleCursorInfo(picture_, &originalCursor_);
                    cursorShown_ = -1;
                  }});
    changes_.TakeOver();
    FindPicture();
    return true;
  }

  void Present(const ScreenBuffer& screen) override {
    CheckSignals();
    if (!changes_.Held() || tooSmall_) return;
    bool drew = false;
    for (int row = 1; row <= pictureRows_; ++row) {
      if (!sendAll_ && screen.RowStamp(row) <= paintedStamp_) continue;
      drew = PaintRow(screen, row) || drew;
    }
    sendAll_ = false;
    paintedStamp_ = screen.Stamp();
    PlaceCursor(screen, drew);
    if (outsideOutput_ && KnowsEveryCell()) outsideOutput_ = false;
  }

  Key ReadKey(int timeoutMs) override {
    const DWORD start = GetTickCount();
    for (;;) {
      CheckSignals();
      if (!keys_.empty()) {
        const Key key = keys_.front();
        keys_.pop_front();
        return key;
      }
      DWORD wait = INFINITE;
      if (timeoutMs >= 0) {
        const long long left = timeoutMs - static_cast<long long>(GetTickCount() - start);
        wait = static_cast<DWORD>(std::max<long long>(0, left));
      }
      const HANDLE waited[2] = {input_, SignalWakeEvent()};
      const DWORD ready = WaitForMultipleObjects(2, waited, FALSE, wait);
      if (ready == WAIT_OBJECT_0 + 1) TakeWakeUps();
      if (ready == WAIT_OBJECT_0) ReadRecords();
      if (ready == WAIT_FAILED) Hangup();
      if (keys_.empty() && ready == WAIT_TIMEOUT) return Key{};
    }
  }

  void ForgetPicture() override {
    for (auto& row : known_) row.fill(false);
    cursorShown_ = -1;
    leaveCursor_ = true;
    const ScreenBuffer& screen = TheScreen();
    forgotCursor_ = {screen.cursorColumn, screen.cursorRow};
    forgotVisible_ = screen.cursorVisible;
  }

  void SuspendForChild() override { changes_.Suspend(); }

  void ResumeAfterChild() override {
    if (!changes_.Suspended()) return;
    ForgetKeyboardInterrupt();  // a Ctrl+C while the program ran was its own
    changes_.Resume();
    CheckSignals();
    // The program may have scrolled the buffer: the picture begins at the
    // top of what the window shows now.
    FindPicture();
    ForgetPicture();
    outsideOutput_ = use_.keepsOutsideOutput;
  }

  void Restore() override { changes_.Restore(); }

  void End(const ScreenBuffer& screen) override {
    if (!use_.alternateScreen) {
      Backend::End(screen);
      return;
    }
    if (!changes_.Taken()) return;
    Restore();
    WriteConsoleText(output_, TextAboveCursor(screen));  // the program is ending: a failure changes nothing
  }

  void Pause(int milliseconds) override {
    if (milliseconds > 0) Sleep(static_cast<DWORD>(milliseconds));
  }

  void ReportMouse(bool on) override {
    mouseWanted_ = on;
    if (changes_.Held()) SetConsoleMode(input_, RawInputMode(on));
  }

  std::optional<CursorPlace> MakeRoomForWindow(int topRow) override {
    if (!outsideOutput_ || !changes_.Held() || tooSmall_ || !leaveCursor_) return std::nullopt;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(picture_, &info)) return std::nullopt;
    CursorPlace end{info.dwCursorPosition.X - origin_.X + 1, info.dwCursorPosition.Y - origin_.Y + 1};
    if (end.row < 1 || end.row > pictureRows_) return std::nullopt;  // not in the picture's rows
    if (end.row >= topRow) {
      ScrollBufferUp(info, end.row - topRow + 1);
      end.row = topRow - 1;
      SetConsoleCursorPosition(picture_, CellAt(end.column, end.row));
    }
    return end;
  }

 private:
  bool MakeAlternateScreen() {
    SMALL_RECT window{};
    if (!VisibleWindow(output_, window)) return false;
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE alternate = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                 &inherited, CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (alternate == INVALID_HANDLE_VALUE) return false;
    // As large as the window, so that it has no lines to scroll to.
    const COORD size{static_cast<SHORT>(WidthOf(window)), static_cast<SHORT>(HeightOf(window))};
    SetConsoleScreenBufferSize(alternate, size);
    picture_ = alternate;
    changes_.Add({[] {}, [this, alternate] {
                    picture_ = output_;
                    CloseHandle(alternate);
                  }, true});
    // Kept while outside programs run: they draw over the picture (the
    // standard handles they inherit name it), and the user's screen stays
    // as it was.
    changes_.Add({[this] { ShowAlternate(true); }, [this] { ShowAlternate(false); }, true});
    return true;
  }

  void ShowAlternate(bool on) {
    if (on) {
      savedOutput_ = GetStdHandle(STD_OUTPUT_HANDLE);
      savedError_ = GetStdHandle(STD_ERROR_HANDLE);
    }
    SetConsoleActiveScreenBuffer(on ? picture_ : output_);
    // Only standard handles that were the console move with the picture; a
    // redirected one stays where it goes.
    DWORD mode = 0;
    if (GetConsoleMode(savedOutput_, &mode)) SetStdHandle(STD_OUTPUT_HANDLE, on ? picture_ : savedOutput_);
    if (GetConsoleMode(savedError_, &mode)) SetStdHandle(STD_ERROR_HANDLE, on ? picture_ : savedError_);
  }

  // Where the picture stands: at the top-left of what the window shows, in
  // as many rows as it shows (24 or 25).
  void FindPicture() {
    SMALL_RECT window{};
    if (!VisibleWindow(picture_, window)) Hangup();
    origin_ = COORD{window.Left, window.Top};
    translator_.SetOrigin(origin_);
    tooSmall_ = TooSmall(window);
    pictureRows_ = std::min(HeightOf(window), kScreenRows);
  }

  COORD CellAt(int column, int row) const {
    return COORD{static_cast<SHORT>(origin_.X + column - 1), static_cast<SHORT>(origin_.Y + row - 1)};
  }

  // Sends the cells of the row drawn since the last Present that the
  // console does not show yet, in runs of neighbours; true when any was sent.
  bool PaintRow(const ScreenBuffer& screen, int row) {
    bool drew = false;
    std::vector<CHAR_INFO> run;
    int runStart = 0;
    auto sendRun = [&] {
      if (run.empty()) return;
      const COORD at = CellAt(runStart, row);
      SMALL_RECT target{at.X, at.Y, static_cast<SHORT>(at.X + run.size() - 1), at.Y};
      WriteConsoleOutputW(picture_, run.data(), COORD{static_cast<SHORT>(run.size()), 1}, COORD{0, 0}, &target);
      run.clear();
      drew = true;
    };
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell cell = screen.Get(column, row);
      bool& known = known_[row - 1][column - 1];
      const Cell was = shown_.Get(column, row);
      const bool shown = known && was.ch == cell.ch && was.attr == cell.attr;
      if (!sendAll_ && (screen.CellStamp(column, row) <= paintedStamp_ || shown)) {
        sendRun();
        continue;
      }
      if (run.empty()) runStart = column;
      run.push_back(ConsoleCell(cell, monochrome_));
      shown_.Put(column, row, cell);
      known = true;
    }
    sendRun();
    return drew;
  }

  // The cursor where the screen has it; after an outside program ran, left
  // where the program put it until the toolkit draws or moves it.
  void PlaceCursor(const ScreenBuffer& screen, bool drew) {
    const CursorPlace wanted{screen.cursorColumn, screen.cursorRow};
    if (leaveCursor_ && !drew && wanted == forgotCursor_ && screen.cursorVisible == forgotVisible_) return;
    leaveCursor_ = false;
    const bool visible = screen.cursorVisible && wanted.row <= pictureRows_;
    if (visible && (cursorShown_ != 1 || !(wanted == cursorAt_))) {
      SetConsoleCursorPosition(picture_, CellAt(wanted.column, wanted.row));
      cursorAt_ = wanted;
    }
    if (cursorShown_ != (visible ? 1 : 0)) {
      CONSOLE_CURSOR_INFO info = originalCursor_;
      info.bVisible = visible ? TRUE : FALSE;
      SetConsoleCursorInfo(picture_, &info);
      cursorShown_ = visible ? 1 : 0;
    }
  }

  bool KnowsEveryCell() const {
    for (int row = 0; row < pictureRows_; ++row) {
      for (bool known : known_[row]) {
        if (!known) return false;
      }
    }
    return true;
  }

  // Moves everything in the buffer up by lines, as a terminal scrolls: the
  // window's top rows go into the lines above it, the bottom ones come blank.
  void ScrollBufferUp(const CONSOLE_SCREEN_BUFFER_INFO& info, int lines) {
    // The rows from lines down move to the top (a destination above the
    // buffer, which Windows would clip, Wine refuses).
    const SHORT last = static_cast<SHORT>(info.dwSize.Y - 1);
    const SMALL_RECT whole{0, 0, static_cast<SHORT>(info.dwSize.X - 1), last};
    const SMALL_RECT moved{0, static_cast<SHORT>(std::min<int>(lines, last)), whole.Right, last};
    CHAR_INFO blank{};
    blank.Char.UnicodeChar = L' ';
    blank.Attributes = 0x07;
    ScrollConsoleScreenBufferW(picture_, &moved, &whole, COORD{0, 0}, &blank);
    ForgetPicture();  // every row moved: none shows what was remembered
  }

  void ReadRecords() {
    INPUT_RECORD records[64];
    DWORD got = 0;
    if (!ReadConsoleInputW(input_, records, 64, &got)) Hangup();
    std::vector<Key> decoded;
    for (DWORD i = 0; i < got; ++i) {
      if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) {
        Resized();
        continue;
      }
      translator_.Translate(records[i], decoded);
    }
    // Keys typed while the notice stands in for the picture were typed blind.
    if (!tooSmall_) keys_.insert(keys_.end(), decoded.begin(), decoded.end());
  }

  // The window changed its size: the whole picture again from the cell
  // buffer on a cleared window, or the notice while it is too small.
  void Resized() {
    if (changes_.Suspended()) return;
    FindPicture();
    SMALL_RECT window{};
    if (!VisibleWindow(picture_, window)) Hangup();
    const DWORD cells = static_cast<DWORD>(WidthOf(window));
    DWORD written = 0;
    for (SHORT row = window.Top; row <= window.Bottom; ++row) {
      FillConsoleOutputCharacterW(picture_, L' ', cells, COORD{window.Left, row}, &written);
      FillConsoleOutputAttribute(picture_, 0x07, cells, COORD{window.Left, row}, &written);
    }
    outsideOutput_ = false;
    for (auto& row : known_) row.fill(false);
    cursorShown_ = -1;
    if (tooSmall_) {
      keys_.clear();
      const std::wstring_view notice = kTooSmallNotice.substr(0, static_cast<std::size_t>(WidthOf(window)));
      WriteConsoleOutputCharacterW(picture_, notice.data(), static_cast<DWORD>(notice.size()), origin_, &written);
      return;
    }
    sendAll_ = true;
    leaveCursor_ = false;
    Present(TheScreen());
  }

  // A control event came: put the console back, with the cursor on a line
  // of its own below the picture, then end by it.
  void CheckSignals() {
    const int signal = PendingSignal();
    if (signal == 0 || changes_.Suspended()) return;
    if (changes_.Taken() && !use_.alternateScreen) {
      SetConsoleCursorPosition(picture_, CellAt(1, tooSmall_ ? 1 : pictureRows_));
      WriteConsoleText(output_, "\r\n");
    }
    Restore();
    DieBySignal(signal);
  }

  // The console is gone.
  [[noreturn]] void Hangup() {
    Restore();
    DieBySignal(SIGTERM);
  }

  // Raw input: no line editing or echo, Ctrl+C a key like any other (only
  // Ctrl+Break stays a signal), resizes reported. While a widget wants the
  // mouse its clicks are reported, and the console's own selection with it
  // (quick edit) is off; otherwise the mouse stays the console's, as it was.
  DWORD RawInputMode(bool mouse) const {
    const DWORD mode = ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;
    return mouse ? mode | ENABLE_MOUSE_INPUT : mode | (originalInputMode_ & ENABLE_QUICK_EDIT_MODE);
  }

  UniqueHandle inputHandle_, outputHandle_;
  HANDLE input_;
  HANDLE output_;   // the buffer the user's screen was on
  HANDLE picture_;  // the buffer drawn on: output_, or the alternate one
  HANDLE savedOutput_ = nullptr, savedError_ = nullptr;
  bool monochrome_;
  TerminalUse use_;
  DWORD originalInputMode_ = 0;
  CONSOLE_CURSOR_INFO originalCursor_{};
  DeviceChanges changes_;
  COORD origin_{0, 0};
  int pictureRows_ = kScreenRows;
  bool tooSmall_ = false;
  ConsoleInput translator_;
  std::deque<Key> keys_;
  bool mouseWanted_ = false;

  // What the console shows of the picture, where known_.
  ScreenBuffer shown_;
  std::array<std::array<bool, kScreenColumns>, kScreenRows> known_{};
  bool sendAll_ = true;
  std::uint64_t paintedStamp_ = 0;
  int cursorShown_ = -1;  // -1: not known
  CursorPlace cursorAt_;
  // After an outside program ran, until the toolkit draws or moves the
  // cursor, it stays where the program left it.
  bool leaveCursor_ = false;
  CursorPlace forgotCursor_;
  bool forgotVisible_ = true;
  bool outsideOutput_ = false;  // an outside program wrote there, and the picture does not cover it all yet
};

}  // namespace

bool StandardOutputIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

std::shared_ptr<Backend> OpenTerminalBackend(StartResult& result, const TerminalUse& use) {
  result = StartResult::kNoTerminal;
  UniqueHandle input = OpenConsole(L"CONIN$");
  UniqueHandle output = OpenConsole(L"CONOUT$");
  SMALL_RECT window{};
  DWORD mode = 0;
  if (!GetConsoleMode(input.get(), &mode) || !VisibleWindow(output.get(), window)) return nullptr;
  if (TooSmall(window)) {
    result = StartResult::kTerminalTooSmall;
    return nullptr;
  }
  auto screen = std::make_shared<ConsoleScreen>(std::move(input), std::move(output), use);
  if (!screen->TakeOver()) return nullptr;
  result = StartResult::kStarted;
  return screen;
}

}  // namespace textui
