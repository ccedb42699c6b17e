// The rectangle a command runs in (RunCommandInWindow), as both platforms'
// runners take it.
#pragma once

#include <optional>

#include "textui/platform/toolkit_state.h"

namespace textui {

// The corners in either order, cut to the screen; nullopt when nothing of
// it is on the screen.
std::optional<Region> CommandWindowRegion(int x1, int y1, int x2, int y2);

}  // namespace textui
