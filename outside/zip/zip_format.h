// The ZIP container records this project writes: local headers, central
// directory entries and the end records, with ZIP64 forms where a size, an
// offset or the entry count needs them. Pure byte building, no I/O.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "zipread/archive_reader.h"
#include "zipread/extra_fields.h"

namespace zipio {

using zipread::kMethodDeflated;
using zipread::kMethodStored;
inline constexpr std::uint32_t kMax32 = 0xFFFFFFFFu;
inline constexpr std::uint16_t kMax16 = 0xFFFFu;

// What the headers of one entry say. Sizes, CRC and offset are filled in
// once the data has been written.
struct EntryHeader {
  std::string name;             // '/'-separated, a trailing '/' for directories
  std::uint16_t method = kMethodStored;
  std::uint32_t crc = 0;
  std::uint64_t compressedSize = 0;
  std::uint64_t size = 0;
  std::uint64_t localOffset = 0;
  std::int64_t mtime = 0;        // seconds since the epoch
  std::uint32_t mtimeNanos = 0;
  std::uint32_t unixMode = 0;    // st_mode, file type bits included; 0: a file of a host without
                                 // Unix modes, recorded as made on DOS with dosAttributes
  std::uint8_t dosAttributes = 0;  // read-only, hidden, system, archive (without Unix modes only)
  bool isDirectory = false;
  // The access and creation times, where the file system keeps them: the
  // NTFS field then holds them beside the modification time.
  bool hasNtfsTimes = false;
  zipread::ExactTime accessed;
  zipread::ExactTime created;
  bool hasOwner = false;
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;
  // How hard deflate worked (general-purpose flag bits 1 and 2), for
  // readers that show it; 0 is normal.
  std::uint16_t deflateOption = 0;
  // Where the independent pieces of a deflated entry start: in the central
  // record only, since they are known once the data is written.
  std::vector<zipread::PieceStart> pieces;
};

inline constexpr std::uint16_t kDeflateMaximum = 1 << 1;
inline constexpr std::uint16_t kDeflateFast = 1 << 2;
inline constexpr std::uint16_t kDeflateSuperFast = kDeflateMaximum | kDeflateFast;

// True when the local header must carry ZIP64 sizes: decided by the
// uncompressed size alone, since the data written is never larger than it.
bool NeedsZip64Sizes(std::uint64_t size);

// The local header of an entry, with its extra fields. Its length depends
// only on the name, NeedsZip64Sizes(size), the time and the owner, so a
// header written before the data can be rewritten in place with the final
// CRC and sizes.
std::vector<std::uint8_t> LocalHeader(const EntryHeader& entry);

// The central directory entry of an entry.
std::vector<std::uint8_t> CentralEntry(const EntryHeader& entry);

// The end records (ZIP64 end record and locator when needed, then the end of
// central directory record with the archive's comment, at most 65,535 bytes).
std::vector<std::uint8_t> EndRecords(std::uint64_t entryCount, std::uint64_t centralOffset, std::uint64_t centralSize,
                                     const std::vector<std::uint8_t>& comment = {});

// DOS date and time (local time, 2-second steps, clamped to 1980..2107).
// The extra fields keep the exact time: the extended-time field (whole
// seconds, 1970..2106) and, when it says more (a part of a second, or a
// time the other can't hold), the NTFS field (100 ns steps, 1601 on).
std::uint32_t DosDateTime(std::int64_t mtime);

// Little-endian stores into a byte vector.
void Put16(std::vector<std::uint8_t>& out, std::uint16_t value);
void Put32(std::vector<std::uint8_t>& out, std::uint32_t value);
void Put64(std::vector<std::uint8_t>& out, std::uint64_t value);

}  // namespace zipio
