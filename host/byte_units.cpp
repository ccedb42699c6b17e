// The one unit system of byte counts.
#include "host/byte_units.h"

#include <cstdio>
#include <iterator>

namespace host {

namespace {

struct Unit {
  const char* name;
  double bytes;
};

constexpr Unit kUnits[] = {{"kB", 1e3}, {"MB", 1e6}, {"GB", 1e9}, {"TB", 1e12}};

// The unit a count of bytes is shown in: the largest that leaves at least
// 1.0 of it, where a value that would round up to 1000.0 counts as the
// next unit's 1.0.
const Unit& UnitFor(std::uint64_t bytes) {
  std::size_t unit = 0;
  while (unit + 1 < std::size(kUnits) && static_cast<double>(bytes) / kUnits[unit].bytes >= 999.95) ++unit;
  return kUnits[unit];
}

std::string InUnit(std::uint64_t bytes, const Unit& unit) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / unit.bytes);
  return text;
}

}  // namespace

std::string SizeText(std::uint64_t bytes) {
  if (bytes < 1000) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  const Unit& unit = UnitFor(bytes);
  return InUnit(bytes, unit) + " " + unit.name;
}

std::string SizesOf(std::uint64_t done, std::uint64_t total) {
  if (total < 1000) return std::to_string(done) + " of " + std::to_string(total) + " bytes";
  const Unit& unit = UnitFor(total);
  return InUnit(done, unit) + " of " + InUnit(total, unit) + " " + unit.name;
}

}  // namespace host
