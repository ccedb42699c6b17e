// The progress line a terminal shows while an archive is written or read:
// bytes done of bytes total, the percent, and the name being worked on,
// cut to the terminal's width so that redrawing it in place never wraps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zipio {

// "Adding 12.5 MB of 400.0 MB  3%  sub/big.bin" in at most width columns;
// the name loses its beginning first (shown as "..."). verb and name are
// shown as given: the caller renders control characters.
std::string ByteProgressLine(const std::string& verb, std::uint64_t done, std::uint64_t total,
                             const std::string& name, std::size_t width);

// The columns of the terminal on standard output, less one (a full last
// column makes some terminals wrap); 79 when it can't be told.
std::size_t ProgressWidth();

}  // namespace zipio
