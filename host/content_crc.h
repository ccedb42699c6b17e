// The CRC-32 (the one ZIP archives record) of a file's content, read
// through a descriptor: what the extractor sets beside an entry's, and what
// the erase reads again, under a lease, to be sure a file still holds the
// bytes the check proved.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace host {

// The CRC-32 of what fd reads from its position to its end, read through
// buffer (not empty); nullopt on a read error.
std::optional<std::uint32_t> ContentCrc(int fd, std::vector<std::uint8_t>& buffer);

}  // namespace host
