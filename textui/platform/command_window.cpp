// What both platforms' runners share: the forms of the calls, and the
// rectangle a command in a window runs in.
#include "textui/platform/command_window.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "textui/core/screen_buffer.h"
#include "textui/platform/terminal_signals.h"
#include "textui/platform/toolkit.h"

namespace textui {

namespace {

// The corners in either order, cut to the screen; nullopt when nothing of
// it is on the screen.
std::optional<Region> CommandWindowRegion(int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const Region region{std::max(x1, 1), std::max(y1, 1), std::min(x2, ScreenColumns()), std::min(y2, ScreenRows())};
  if (region.x1 > region.x2 || region.y1 > region.y2) return std::nullopt;
  return region;
}

}  // namespace

CommandRun RunCommandChecked(std::string_view command) { return RunCommandChecked(command, CommandInterpreter()); }

int RunCommand(std::string_view command) { return RunCommandChecked(command).status; }

CommandRun RunCommandInWindowChecked(std::string_view command, int x1, int y1, int x2, int y2, Attr attr) {
  // Without a screen to draw on, the command writes its lines as they come.
  if (PlainMode()) return RunCommandChecked(command);
  const std::optional<Region> region = CommandWindowRegion(x1, y1, x2, y2);
  if (!region) return RunCommandChecked(command);
  const ScreenBuffer& screen = TheScreen();
  WindowTerminal window(region->x1, region->y1, region->x2, region->y2, attr, screen.cursorColumn, screen.cursorRow);
  const CommandRun run = RunInWindow(command, *region, window);
  StopForwarding();
  if (!run.Started()) return run;
  window.Flush();
  Refresh();
  return run;
}

int RunCommandInWindow(std::string_view command, int x1, int y1, int x2, int y2, Attr attr) {
  return RunCommandInWindowChecked(command, x1, y1, x2, y2, attr).status;
}

}  // namespace textui
