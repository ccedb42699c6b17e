// Byte counts as every program shows them: one system, powers of 1000
// (kB, MB, GB, TB, as disks are sold), the same in result lines and
// progress lines, so that the same bytes always read the same.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// "812 bytes", "1 byte", "1.5 kB", "131.2 MB", "2.6 GB".
std::string SizeText(std::uint64_t bytes);

// "12.5 of 400.0 MB", "12 of 812 bytes": both counts in the unit the total
// is shown in.
std::string SizesOf(std::uint64_t done, std::uint64_t total);

}  // namespace host
