// Conversions and parsing of the time and owner extra fields.
#include "zipread/extra_fields.h"

#include <cstdint>
#include <utility>

namespace zipread {

namespace {

// A DOS time this late lets a UT value past the wrap of signed 32-bit
// seconds count: two days short of the wrap, whatever the time zone the DOS
// time was written in.
constexpr std::int64_t kWrapDosSeconds = std::int64_t{INT32_MAX} - 2 * 86'400;
// A DOS time before this is the 1980 floor, in any time zone.
constexpr std::int64_t kDosFloorSeconds = 315'532'800 + 86'400;

std::uint64_t LittleEndian(const std::uint8_t* p, std::size_t size) {
  std::uint64_t value = 0;
  for (std::size_t i = size; i > 0; --i) value = (value << 8) | p[i - 1];
  return value;
}

}  // namespace

bool FitsTimeExtra(std::int64_t seconds) { return seconds >= 0 && seconds <= UINT32_MAX; }

std::optional<std::int64_t> TimeExtraSeconds(std::uint32_t stored, std::int64_t dosSeconds) {
  if (stored <= INT32_MAX || dosSeconds >= kWrapDosSeconds) return stored;
  if (dosSeconds < kDosFloorSeconds) return static_cast<std::int32_t>(stored);
  return std::nullopt;
}

std::optional<std::uint64_t> NtfsTicks(ExactTime time) {
  if (time.seconds < -kNtfsEpochOffset) return std::nullopt;
  const auto since1601 = static_cast<std::uint64_t>(time.seconds + kNtfsEpochOffset);
  if (since1601 > (UINT64_MAX - kNtfsTicksPerSecond) / kNtfsTicksPerSecond) return std::nullopt;
  return since1601 * kNtfsTicksPerSecond + time.nanos / kNanosPerNtfsTick;
}

ExactTime FromNtfsTicks(std::uint64_t ticks) {
  return {static_cast<std::int64_t>(ticks / kNtfsTicksPerSecond) - kNtfsEpochOffset,
          static_cast<std::uint32_t>(ticks % kNtfsTicksPerSecond) * kNanosPerNtfsTick};
}

namespace {

// The times attribute of an NTFS field: where it starts and its size.
std::optional<std::pair<std::size_t, std::size_t>> FindNtfsTimes(const std::uint8_t* data, std::size_t length) {
  for (std::size_t at = 4; at + 4 <= length;) {
    const auto tag = LittleEndian(data + at, 2);
    const auto size = LittleEndian(data + at + 2, 2);
    at += 4;
    if (size > length - at) return std::nullopt;
    if (tag == kNtfsTimesTag) return std::pair<std::size_t, std::size_t>(at, size);
    at += size;
  }
  return std::nullopt;
}

}  // namespace

std::optional<ExactTime> ParseNtfsExtra(const std::uint8_t* data, std::size_t length) {
  const auto times = FindNtfsTimes(data, length);
  if (!times || times->second < 8) return std::nullopt;
  return FromNtfsTicks(LittleEndian(data + times->first, 8));
}

std::optional<NtfsTimes> ParseNtfsTimes(const std::uint8_t* data, std::size_t length) {
  const auto times = FindNtfsTimes(data, length);
  if (!times || times->second < kNtfsTimesSize) return std::nullopt;
  const std::uint8_t* at = data + times->first;
  return NtfsTimes{FromNtfsTicks(LittleEndian(at, 8)), FromNtfsTicks(LittleEndian(at + 8, 8)),
                   FromNtfsTicks(LittleEndian(at + 16, 8))};
}

std::optional<Owner> ParseOwnerExtra(const std::uint8_t* data, std::size_t length) {
  if (length < 2 || data[0] != kOwnerVersion) return std::nullopt;
  std::uint64_t ids[2];
  std::size_t at = 1;
  for (std::uint64_t& id : ids) {
    if (at >= length) return std::nullopt;
    const std::size_t size = data[at++];
    if (size == 0 || size > 8 || size > length - at) return std::nullopt;
    id = LittleEndian(data + at, size);
    if (id > UINT32_MAX) return std::nullopt;
    at += size;
  }
  return Owner{static_cast<std::uint32_t>(ids[0]), static_cast<std::uint32_t>(ids[1])};
}

std::vector<PieceStart> ParsePieceTable(const std::uint8_t* data, std::size_t length) {
  std::vector<PieceStart> pieces;
  if (length < 1 || data[0] != kPieceTableVersion || (length - 1) % kPieceStartSize != 0) return pieces;
  pieces.reserve((length - 1) / kPieceStartSize);
  for (std::size_t at = 1; at < length; at += kPieceStartSize) {
    pieces.push_back({LittleEndian(data + at, 8), LittleEndian(data + at + 8, 8)});
  }
  return pieces;
}

}  // namespace zipread
