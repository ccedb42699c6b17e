// The one rule of which DOS attributes an entry comes back with where the
// file system keeps them (Windows): the extractor sets exactly these, and
// the archive check, which must predict what the extractor restores,
// expects exactly these.
#pragma once

#include <cstdint>

#include "zipread/archive_reader.h"

namespace zipread {

// The attributes the rule gives or takes: read-only, hidden, system,
// archive (host::DosAttribute bits).
inline constexpr std::uint8_t kRestoredDosAttributes = 0x01 | 0x02 | 0x04 | 0x20;

// The DOS attributes a file, directory or link restored from entry gets,
// within kRestoredDosAttributes:
// - an entry with a Unix mode (made on Unix) is read-only when its mode has
//   no owner write bit, and a file or link has the archive bit, as every
//   file new on DOS has; hidden and system are never set;
// - an entry without one (made on DOS or Windows, or by a tool that keeps
//   no mode) has the read-only, hidden, system and archive bits of the low
//   byte of its external attributes, as they were recorded.
std::uint8_t RestoredDosAttributes(const ArchiveEntry& entry);

}  // namespace zipread
