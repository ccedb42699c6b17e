// A small program of the toolkit tests, run on a pseudo-terminal or with
// standard output on a pipe:
//   textui_probe draw    draws the sample screen and ends
//   textui_probe keys    writes "ready", then one line per key until "q"
//   textui_probe plain   text output, a message window, one key, in plain mode where it
//                        applies, then what is left of a standard input that is no terminal
//   textui_probe child   draws, steps aside for a stand-in outside program that
//                        writes on the terminal, then draws on row 1 again
//   textui_probe child-quiet   the same, but draws nothing afterwards
//   textui_probe child-window  after the outside program, shows a message
//                        window, closes it and takes the screen back
//   textui_probe kept-output   as trovexcl does it: a stand-in outside program
//                        writes twenty lines, then a message window waits
//                        for a key over them and closes; the key is named on row 24
//   textui_probe resize  draws the sample screen and waits for "q"; its exit
//                        status is the number of other keys that came first
//   textui_probe fatal   ends with the run-time error report of error 5 while the screen is up
//   textui_probe mouse   as keys, but with the mouse reported: a line per key
//                        or mouse key; "c" runs a stand-in outside program
//   textui_probe goodbye  as trovex ends: a line on the terminal before the
//                        toolkit starts, then the sample screen, then a cleared
//                        screen with two lines of last words and the toolkit stopped
// A mode ending in "-alternate" ("draw-alternate", "fatal-alternate",
// "goodbye-alternate") draws on the terminal's alternate screen, as trovex.
// Exit status: 0, or 2 without a terminal, 3 on a terminal too small, 4 on a dumb one.
#include <string>
#include <string_view>
#include <unistd.h>

#include "host/runtime_error.h"
#include "tests/textui_core/sample_screen.h"
#include "textui/core/key.h"
#include "textui/platform/mouse_reports.h"
#include "textui/platform/toolkit.h"
#include "textui/platform/toolkit_state.h"
#include "textui/widgets/text_output.h"
#include "textui/widgets/window.h"

using namespace textui;

namespace {

int Started(StartResult result) {
  switch (result) {
    case StartResult::kStarted: return 0;
    case StartResult::kNoTerminal: return 2;
    case StartResult::kTerminalTooSmall: return 3;
    case StartResult::kDumbTerminal: return 4;
  }
  return 1;
}

void EchoKeys() {
  WriteLine("ready");
  for (;;) {
    const Key key = WaitKey();
    WriteLine(textuitest::DescribeKey(key));
    if (key.code == KeyCode::kChar && key.ch == U'q') return;
  }
}

void PlainSession() {
  ClearScreen();
  WriteLine(PlainMode() ? "plain mode" : "screen mode");
  WriteText("a line in ");
  WriteLine("two pieces");
  if (OpenFramedWindow(10, 11, 70, 13, 0x4E, 0x4E, 0x4F, "**ERROR**")) {
    WriteInWindow("     Sub-Directory Not Found.  Hit any key to continue", 1, 1, 0x4F);
    const Key key = WaitKey();
    CloseTopWindow();
    WriteLine("key: " + textuitest::DescribeKey(key));
  }
  // What the wait left of a standard input that is no terminal: all of it.
  if (!isatty(STDIN_FILENO)) {
    std::string left;
    char byte = 0;
    while (read(STDIN_FILENO, &byte, 1) == 1) left += byte;
    WriteLine("input left: [" + left + "]");
  }
  WriteText("unended last line");
}

int CountKeysBeforeQ() {
  int keys = 0;
  for (;;) {
    const Key key = WaitKey();
    if (key.code == KeyCode::kChar && key.ch == U'q') return keys;
    ++keys;
  }
}

// What an outside program run by RunCommand does to the screen, without a
// program: the toolkit steps aside, bytes go straight to the terminal.
void RunStandInProgram(std::string_view child = "\x1B[1;1HXXXXXX\x1B[5;1Hchild output") {
  TheBackend().SuspendForChild();
  [[maybe_unused]] const ssize_t written = write(STDOUT_FILENO, child.data(), child.size());
  TheBackend().ResumeAfterChild();
}

void EchoKeysAndMouse() {
  WriteLine("ready");
  const MouseReports mouse;
  for (;;) {
    const Key key = WaitKeyOrMouse();
    WriteLine(textuitest::DescribeKey(key));
    if (key.code != KeyCode::kChar) continue;
    if (key.ch == U'c') RunStandInProgram("child output\r\n");
    if (key.ch == U'q') return;
  }
}

// As trovexcl does when the archive check fails: the program's output, a
// message window over it, closed, then the screen taken back.
void ClosedWindowAfterOutsideProgram() {
  ClearScreen();
  Refresh();
  RunStandInProgram();
  if (OpenFramedWindow(10, 11, 70, 13, 0x4E, 0x4E, 0x4F, "**ERROR**")) {
    WriteInWindow("  Archive check failed", 1, 1, 0x4F);
    Refresh();
    CloseTopWindow();
  }
  ResetScreenAfterRun();
}

void WindowOverKeptOutput() {
  ClearScreen();
  Refresh();
  std::string lines;
  for (int line = 1; line <= 20; ++line) lines += "output line " + std::to_string(line) + "\r\n";
  RunStandInProgram(lines);
  ResetScreenAfterRun();
  if (OpenFramedWindow(10, 11, 70, 13, 0x4E, 0x4E, 0x4F, "**ERROR**")) {
    WriteInWindow("  Hit any key", 1, 1, 0x4F);
    const Key key = WaitKey();
    CloseTopWindow();
    WriteInWindow("key: " + textuitest::DescribeKey(key), 24, 1, 0x07);
  }
}

void OutsideProgramSession(bool drawAfterwards) {
  ClearScreen();
  WriteText("before");
  Refresh();
  RunStandInProgram();
  ResetScreenAfterRun();
  if (drawAfterwards) {
    GotoXY(1, 1);
    WriteText("before");  // the same cells as the buffer held: sent all the same
    GotoXY(1, 2);
  }
}

}  // namespace

// The screen the program had before the toolkit started: the shell's.
void ShellLine() {
  constexpr std::string_view kLine = "the shell's line\r\n";
  [[maybe_unused]] const ssize_t written = write(STDOUT_FILENO, kLine.data(), kLine.size());
}

void SayGoodbye() {
  textuitest::DrawSampleScreen();
  Refresh();
  CloseTopWindow();
  CloseTopWindow();
  SetTextAttribute(0x07);
  ClearScreen();
  WriteLine("Last words,");
  WriteLine("");
  WriteText("and more.");
}

ScreenMode ModeOf(std::string_view mode) {
  if (mode == "plain" || mode == "kept-output") return ScreenMode::kFullScreenOrPlain;
  if (mode.ends_with("-alternate")) return ScreenMode::kAlternateScreen;
  return ScreenMode::kFullScreen;
}

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  const ScreenMode screenMode = ModeOf(mode);
  if (screenMode == ScreenMode::kAlternateScreen) mode.resize(mode.size() - std::string_view("-alternate").size());
  if (mode == "goodbye") ShellLine();
  const int status = Started(StartToolkit(screenMode));
  if (status != 0) return status;
  if (mode == "goodbye") SayGoodbye();
  if (mode == "draw") {
    textuitest::DrawSampleScreen();
    Refresh();  // on the alternate screen, stopping shows nothing more
  }
  if (mode == "keys") EchoKeys();
  if (mode == "mouse") EchoKeysAndMouse();
  if (mode == "plain") PlainSession();
  if (mode == "fatal") {
    WriteLine("ready");
    Refresh();
    host::ExitWithRuntimeError(5);
  }
  if (mode == "child" || mode == "child-quiet") OutsideProgramSession(mode == "child");
  if (mode == "child-window") ClosedWindowAfterOutsideProgram();
  if (mode == "kept-output") WindowOverKeptOutput();
  int keys = 0;
  if (mode == "resize") {
    textuitest::DrawSampleScreen();
    keys = CountKeysBeforeQ();
  }
  StopToolkit();
  return keys;
}
