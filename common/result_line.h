// The one line that tells what a finished shrink or restore did, read from
// the archive it left: shown below the menu by trovex and after the
// completion line by trovexcl.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/subdirectory.h"

namespace common {

// What the archive holds: its files, their bytes, its links, and the
// archive's own size.
struct ArchiveTotals {
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
  std::uint64_t archiveBytes = 0;
  std::uint64_t links = 0;
};

// The totals of the subdirectory's archive, looked up from the directory
// above it; nullopt when it can't be read (memory running short included).
std::optional<ArchiveTotals> ReadArchiveTotals(const Subdirectory& subdirectory);

// "GAMES: 7,966 files, 131.2 MB -> 26.4 MB, 80% saved" (sizes as
// host::SizeText shows them; "and 3 links" after the files where it has any)
std::string ShrinkResultLine(const std::string& name, const ArchiveTotals& totals);
// "GAMES: 7,966 files restored, 26.4 MB -> 131.2 MB"
std::string RestoreResultLine(const std::string& name, const ArchiveTotals& totals);

// The text cut into rows of at most width characters, at blanks where it
// has them (a notice shown below the menu).
std::vector<std::string> WrapToWidth(const std::string& text, std::size_t width);

}  // namespace common
