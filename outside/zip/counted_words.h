// Counts in messages with the noun that fits: "1 entry", "2 entries".
#pragma once

#include <cstdint>
#include <string>

namespace zipio {

inline std::string Counted(std::uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace zipio
