// The bytes of one entry as they lie in the archive file, for those that
// copy an entry whole (the archiver's update) and those that prove it was
// (the archive check): the ranges of its records, and its central record
// moved to another place in a new archive.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zipread {

// An entry's central record as it reads at another local-header offset:
// the offset field changed, or the ZIP64 field's offset where the record
// keeps it there; a ZIP64 field added (or the one there extended) where the
// new offset needs one. Every other byte stays as it was. nullopt when the
// record is malformed or its extra fields can't grow by the 8 bytes needed.
std::optional<std::vector<std::uint8_t>> RelocatedCentralRecord(std::span<const std::uint8_t> record,
                                                                std::uint64_t localOffset);

}  // namespace zipread
