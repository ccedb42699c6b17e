// A small program of the toolkit on the Windows console, driven by
// console_under_wine.sh through tmux:
//   console_probe LOG   on the console's alternate screen, a window in
//                       yellow on blue (0x1E) with its frame; every key
//                       goes into LOG as a line and is named in the window;
//                       "r" runs a command drawn into the rectangle of rows
//                       18 to 21; "c" runs one on the console itself, as
//                       an outside program runs full screen; "i" runs a
//                       long one in the rectangle inside an interrupt
//                       scope, as the shrink runs the archiver; "q" ends,
//                       leaving "probe ended" as the last words on the
//                       screen that comes back.
//   console_probe LOG normal   the same on the console's own screen buffer,
//                       where outside programs' output stays (as trovexcl);
//                       "c" writes twenty lines there.
// Exit status: 0, 2 without a console, 3 on one too small, 1 when LOG
// can't be written.
#include <fstream>
#include <string>

#include "tests/textui_core/sample_screen.h"
#include "textui/platform/runner.h"
#include "textui/platform/terminal_signals.h"
#include "textui/platform/toolkit.h"
#include "textui/widgets/text_output.h"
#include "textui/widgets/window.h"

using namespace textui;

namespace {

int FailedStart(StartResult result) {
  switch (result) {
    case StartResult::kNoTerminal: return 2;
    case StartResult::kTerminalTooSmall: return 3;
    default: return 4;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) return 1;
  const bool normalScreen = argc == 3 && std::string(argv[2]) == "normal";
  std::ofstream log(argv[1]);
  if (!log) return 1;
  const ScreenMode mode = normalScreen ? ScreenMode::kFullScreenOrPlain : ScreenMode::kAlternateScreen;
  const StartResult started = StartToolkit(mode);
  if (started != StartResult::kStarted) return FailedStart(started);
  SetTextAttribute(0x07);
  ClearScreen();
  OpenFramedWindow(10, 5, 70, 12, 0x1E, 0x1E, 0x1F, " Console probe ");
  WriteInWindow("Keys are named here; r runs a command, q ends.", 1, 2, 0x1E);
  for (;;) {
    const Key key = WaitKey();
    const std::string name = textuitest::DescribeKey(key);
    log << name << std::endl;
    WriteInWindow("Last key: " + name + std::string(40, ' '), 3, 2, 0x1E);
    if (key.code != KeyCode::kChar) continue;
    if (key.ch == U'q' && key.modifiers == 0) break;
    if (key.ch == U'r' && key.modifiers == 0) {
      GotoXY(12, 18);
      const int status = RunCommandInWindow("echo inside the window \u00E9\u2550", 12, 18, 68, 21, 0x70);
      log << "command status " << status << std::endl;
    }
    if (key.ch == U'i' && key.modifiers == 0) {
      const InterruptScope scope;
      GotoXY(12, 18);
      const int status = RunCommandInWindow("echo waiting & ping -n 60 127.0.0.1 >nul", 12, 18, 68, 21, 0x70);
      log << "interrupted " << scope.Interrupted().load() << " by " << scope.Signal() << " status " << status
          << std::endl;
    }
    if (key.ch == U'c' && key.modifiers == 0) {
      // On the console's own screen buffer the output runs down past the
      // rows of the window that follows, as trovexcl's outside programs' does.
      const int status = RunCommand(normalScreen ? "for /l %i in (1,1,20) do @echo line %i" : "echo on the console");
      ResetScreenAfterRun();
      log << "command status " << status << std::endl;
      OpenFramedWindow(10, 14, 70, 16, 0x4E, 0x4E, 0x4F, " After the command ");
      WriteInWindow("Any key closes this window.", 1, 2, 0x4E);
      log << textuitest::DescribeKey(WaitKey()) << std::endl;
      CloseTopWindow();
    }
  }
  CloseTopWindow();
  SetTextAttribute(0x07);
  ClearScreen();
  WriteLine("probe ended");
  StopToolkit();
  return 0;
}
