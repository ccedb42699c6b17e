// Starting and stopping the toolkit, the keyboard, and the state the
// widgets share: the parts that tie the cell model to a backend.
#include "textui/platform/toolkit.h"

#include <cstdlib>
#include <string_view>

#include "host/runtime_error.h"
#include "textui/core/memory_backend.h"
#include "textui/core/screen_buffer.h"
#include "textui/platform/plain_backend.h"
#include "textui/platform/terminal_backend.h"
#include "textui/platform/toolkit_state.h"

namespace textui {

namespace {

// Puts the device back and lets the backend go; inOrder keeps what the
// program drew last.
void Stop(bool inOrder) {
  ToolkitState& state = Toolkit();
  if (!state.started) return;
  FlushPlainLine();
  if (inOrder) {
    state.backend->End(TheScreen());
  } else {
    state.backend->Restore();
  }
  state.started = false;
  state.backend.reset();
}

// The process ends without StopToolkit (a fatal run-time error, or a
// program that left early): put the device back. Nothing more is drawn; a
// fatal error's report is written after this, on the screen that stays.
void StopAtExit() { Stop(false); }

// TERM=dumb names a terminal that can't place its cursor or draw colours:
// a full picture on it is garbage.
bool DumbTerminal() {
  const char* term = std::getenv("TERM");
  return term != nullptr && std::string_view(term) == "dumb";
}

// Resets every part of the toolkit and hands the screen to backend.
void Begin(std::shared_ptr<Backend> backend) {
  StopToolkit();
  TheScreen().Reset();
  ToolkitState& state = Toolkit();
  state = ToolkitState{};
  state.plain = dynamic_cast<PlainLines*>(backend.get());
  state.backend = std::move(backend);
  state.started = true;
  // The first text attribute is the one under the cursor, without blink.
  const ScreenBuffer& screen = TheScreen();
  state.textAttr = screen.Get(screen.cursorColumn, screen.cursorRow).attr & 0x7F;
}

// Waits for a key; mouse keys too when mouseToo.
Key WaitInput(bool mouseToo) {
  Refresh();
  ShowTopWindowForKeyWait();
  for (;;) {
    const Key key = TheBackend().ReadKey(-1);
    if (key.code != KeyCode::kNone && (mouseToo || !FromMouse(key))) return key;
  }
}

}  // namespace

ToolkitState& Toolkit() {
  static ToolkitState state;
  return state;
}

Backend& TheBackend() {
  ToolkitState& state = Toolkit();
  if (state.backend) return *state.backend;
  // Not started: a memory screen stands in, so nothing is drawn and no wait hangs.
  static const std::shared_ptr<Backend> standIn = MakeMemoryBackend()->AsBackend();
  return *standIn;
}

StartResult StartToolkit(ScreenMode mode) {
  Toolkit();  // made before the exit hook, so it outlives it
  static const bool hooked = std::atexit(StopAtExit) == 0;
  (void)hooked;
  host::SetTerminalRestorer(StopAtExit);
  StopToolkit();  // a terminal still held would otherwise be read as the state to go back to
  // Plain lines serve where output is no terminal, or one that can't place
  // its cursor.
  if (mode == ScreenMode::kFullScreenOrPlain && (!StandardOutputIsTerminal() || DumbTerminal())) {
    Begin(MakePlainBackend());
    return StartResult::kStarted;
  }
  if (mode != ScreenMode::kFullScreenOrPlain && DumbTerminal()) return StartResult::kDumbTerminal;
  StartResult result = StartResult::kNoTerminal;
  const TerminalUse use{mode == ScreenMode::kFullScreenOrPlain, mode == ScreenMode::kAlternateScreen};
  std::shared_ptr<Backend> terminal = OpenTerminalBackend(result, use);
  if (terminal) Begin(std::move(terminal));
  return result;
}

void StartToolkitOn(std::shared_ptr<Backend> backend) { Begin(std::move(backend)); }

void StopToolkit() { Stop(true); }

bool PlainMode() { return Toolkit().plain != nullptr; }

bool AllocationRefused() {
  auto* memory = dynamic_cast<MemoryBackend*>(&TheBackend());
  return memory != nullptr && memory->TakeAllocationFailure();
}

Region TopWindowInside() {
  const ToolkitState& state = Toolkit();
  if (state.windows.empty()) return Region{};
  const Region& frame = state.windows.back().frame;
  return Region{frame.x1 + 1, frame.y1 + 1, frame.x2 - 1, frame.y2 - 1};
}

void FlushPlainLine() {
  ToolkitState& state = Toolkit();
  if (!state.plain || state.plainLine.empty()) return;
  state.plain->PrintLine(EncodeUtf8(state.plainLine));
  state.plainLine.clear();
}

void ShowTopWindowForKeyWait() {
  ToolkitState& state = Toolkit();
  if (!state.plain || state.windows.empty()) return;
  SavedWindow& top = state.windows.back();
  if (top.plainRowsShown == top.plainRows.size()) return;
  state.plain->ShowForKeyWait(
      std::vector<std::string>(top.plainRows.begin() + static_cast<std::ptrdiff_t>(top.plainRowsShown), top.plainRows.end()));
  top.plainRowsShown = top.plainRows.size();
}

void Refresh() {
  FlushPlainLine();
  TheBackend().Present(TheScreen());
}

Key WaitKey() { return WaitInput(false); }
Key WaitKeyOrMouse() { return WaitInput(true); }

void ResetScreenAfterRun() {
  Toolkit().active = Region{};
  TheBackend().ForgetPicture();
}

}  // namespace textui
