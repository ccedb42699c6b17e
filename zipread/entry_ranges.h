// The bytes of one entry as they lie in the archive file, for those that
// copy an entry whole (the archiver's update) and those that prove it was
// (the archive check): the ranges of its records, and its central record
// moved to another place in a new archive.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "zipread/archive_reader.h"

namespace zipread {

// An entry's central record as it reads at another local-header offset:
// the offset field changed, or the ZIP64 field's offset where the record
// keeps it there; a ZIP64 field added (or the one there extended) where the
// new offset needs one. Every other byte stays as it was. nullopt when the
// record is malformed or its extra fields can't grow by the 8 bytes needed.
std::optional<std::vector<std::uint8_t>> RelocatedCentralRecord(std::span<const std::uint8_t> record,
                                                                std::uint64_t localOffset);

// True when copy, read by copyReader, holds exactly the bytes of entry, read
// by reader: the same local record, data and data descriptor, and a central
// record that differs only where RelocatedCentralRecord moves it to the
// copy's offset (the copy's archive has nothing before it). False too when
// either can't be read.
bool CopiedWhole(ArchiveReader& reader, const ArchiveEntry& entry, ArchiveReader& copyReader,
                 const ArchiveEntry& copy);

}  // namespace zipread
