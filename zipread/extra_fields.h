// The extra fields beside the ZIP headers' own fields that keep more of a
// file than the headers can: exact modification times and the owner. One
// layout for the archiver, which builds them, and the reader, which parses
// them, so the two can't drift apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace zipread {

inline constexpr std::uint16_t kZip64ExtraId = 0x0001;
inline constexpr std::uint16_t kNtfsExtraId = 0x000a;   // 64-bit times in 100 ns steps from 1601
inline constexpr std::uint16_t kTimeExtraId = 0x5455;   // "UT": 32-bit seconds from 1970
inline constexpr std::uint16_t kOwnerExtraId = 0x7875;  // "ux": Unix user and group ids
inline constexpr std::uint16_t kPieceTableExtraId = 0x7064;  // "dp": where the independent pieces of a deflated entry start

// UT: a flags byte (bit 0: the modification time follows), then the time.
inline constexpr std::uint8_t kTimeHasModification = 1;
inline constexpr std::uint16_t kTimeExtraSize = 5;

// NTFS: 4 reserved bytes, then tagged attributes; tag 1 holds the
// modification, access and creation times, 8 bytes each.
inline constexpr std::uint16_t kNtfsTimesTag = 1;
inline constexpr std::uint16_t kNtfsTimesSize = 24;
inline constexpr std::uint16_t kNtfsExtraSize = 4 + 4 + kNtfsTimesSize;
inline constexpr std::uint64_t kNtfsTicksPerSecond = 10'000'000;
inline constexpr std::uint32_t kNanosPerNtfsTick = 100;
inline constexpr std::int64_t kNtfsEpochOffset = 11'644'473'600;  // seconds from 1601-01-01 to 1970-01-01

// ux version 1: the version, the size of the user id, the id, the size of
// the group id, the id (little-endian).
inline constexpr std::uint8_t kOwnerVersion = 1;
inline constexpr std::uint8_t kOwnerIdSize = 4;
inline constexpr std::uint16_t kOwnerExtraSize = 3 + 2 * kOwnerIdSize;

// dp, in the central directory only (the table is known once the data is
// written): a version byte, then for each piece, in order, the offset of its
// first compressed byte from the start of the entry's data and the offset of
// its first decoded byte, 8 bytes each. The first piece starts at 0 and 0;
// each ends where the next starts, the last at the entry's sizes. Each piece
// but the last ends on a byte boundary with an empty stored block, and none
// refers back to data before its start, so each can be inflated on its own.
inline constexpr std::uint8_t kPieceTableVersion = 1;
inline constexpr std::size_t kPieceStartSize = 16;
// Most pieces one table holds: with the other fields of a central record
// the extra data must stay within 64 KiB.
inline constexpr std::size_t kMaxPieces = 4000;

struct PieceStart {
  std::uint64_t compressed = 0;
  std::uint64_t decoded = 0;
  bool operator==(const PieceStart&) const = default;
};

struct ExactTime {
  std::int64_t seconds = 0;
  std::uint32_t nanos = 0;
};

struct Owner {
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;
};

// UT holds seconds from 1970 to 2106-02-07 as this project writes it. A
// value past 2038-01-19 is read as such beside a DOS time of 2038 or later;
// beside the DOS floor (1980-01-01, where earlier times are clamped) it is
// a time before 1970 written signed, as older archivers (and this one, once)
// wrote them; beside any other DOS time it contradicts it, and the DOS time
// is the better guess (nullopt).
bool FitsTimeExtra(std::int64_t seconds);
std::optional<std::int64_t> TimeExtraSeconds(std::uint32_t stored, std::int64_t dosSeconds);

// The NTFS ticks of a time (nanoseconds cut to 100 ns steps); nullopt
// before 1601, which the field can't hold.
std::optional<std::uint64_t> NtfsTicks(ExactTime time);
ExactTime FromNtfsTicks(std::uint64_t ticks);

// The three times of an NTFS field.
struct NtfsTimes {
  ExactTime modified;
  ExactTime accessed;
  ExactTime created;
};

// Parse the data of a field (after its id and size); nullopt when it holds
// no modification time (no three times), or no owner of 32 bits or less.
std::optional<ExactTime> ParseNtfsExtra(const std::uint8_t* data, std::size_t length);
std::optional<NtfsTimes> ParseNtfsTimes(const std::uint8_t* data, std::size_t length);
std::optional<Owner> ParseOwnerExtra(const std::uint8_t* data, std::size_t length);
// Empty when the field is not a table of this layout.
std::vector<PieceStart> ParsePieceTable(const std::uint8_t* data, std::size_t length);

}  // namespace zipread
