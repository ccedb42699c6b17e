#include "textui/platform/command_window.h"

#include <algorithm>
#include <utility>

namespace textui {

std::optional<Region> CommandWindowRegion(int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const Region region{std::max(x1, 1), std::max(y1, 1), std::min(x2, ScreenColumns()), std::min(y2, ScreenRows())};
  if (region.x1 > region.x2 || region.y1 > region.y2) return std::nullopt;
  return region;
}

}  // namespace textui
