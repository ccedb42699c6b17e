// Byte layout of the ZIP records: local header, central directory entry,
// ZIP64 end record and locator, end of central directory record.
#include "outside/zip/zip_format.h"

#include <algorithm>
#include <optional>

#include "host/dos_search.h"
#include "host/environment.h"
#include "zipread/extra_fields.h"
#include "zipread/zip_records.h"

namespace zipio {

namespace {

// The records' signatures and flags, as the reader knows them.
using zipread::kCentralSignature;
using zipread::kEndSignature;
using zipread::kFlagUtf8;
using zipread::kLocalSignature;
using zipread::kZip64EndSignature;
using zipread::kZip64LocatorSignature;
constexpr std::uint16_t kMadeByUnix = (3 << 8) | 63;  // Unix, format version 6.3
constexpr std::uint16_t kMadeByDos = (0 << 8) | 63;   // DOS (and Windows): attributes, no Unix mode
constexpr std::uint16_t kNeedDeflate = 20;
constexpr std::uint16_t kNeedZip64 = 45;

bool HasNonAscii(std::string_view name) {
  return std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

using zipread::kZip64ExtraId;

// The "UT" field with the modification time only (same form local and central).
void PutTimeExtra(std::vector<std::uint8_t>& out, std::int64_t mtime) {
  if (!zipread::FitsTimeExtra(mtime)) return;
  Put16(out, zipread::kTimeExtraId);
  Put16(out, zipread::kTimeExtraSize);
  out.push_back(zipread::kTimeHasModification);
  Put32(out, static_cast<std::uint32_t>(mtime));
}

// The NTFS field: always for a file whose file system keeps the access and
// creation times (NTFS itself), with the three; elsewhere only where it says
// more than the "UT" field, a time with a part of a second or one the other
// can't hold (before 1970, past 2106), and then the access and creation
// times it also holds are given the modification time: reading a file must
// not change the archive's bytes.
void PutNtfsExtra(std::vector<std::uint8_t>& out, const EntryHeader& entry) {
  const zipread::ExactTime time{entry.mtime, entry.mtimeNanos};
  const std::optional<std::uint64_t> ticks = zipread::NtfsTicks(time);
  const bool finer = time.nanos >= zipread::kNanosPerNtfsTick || !zipread::FitsTimeExtra(time.seconds);
  if (!ticks || (!finer && !entry.hasNtfsTimes)) return;
  std::uint64_t accessed = *ticks;
  std::uint64_t created = *ticks;
  if (entry.hasNtfsTimes) {
    accessed = zipread::NtfsTicks(entry.accessed).value_or(*ticks);
    created = zipread::NtfsTicks(entry.created).value_or(*ticks);
  }
  Put16(out, zipread::kNtfsExtraId);
  Put16(out, zipread::kNtfsExtraSize);
  Put32(out, 0);  // reserved
  Put16(out, zipread::kNtfsTimesTag);
  Put16(out, zipread::kNtfsTimesSize);
  for (std::uint64_t value : {*ticks, accessed, created}) Put64(out, value);
}

// The "ux" field with the user and group ids (same form local and central).
void PutOwnerExtra(std::vector<std::uint8_t>& out, const EntryHeader& entry) {
  if (!entry.hasOwner) return;
  Put16(out, zipread::kOwnerExtraId);
  Put16(out, zipread::kOwnerExtraSize);
  out.push_back(zipread::kOwnerVersion);
  out.push_back(zipread::kOwnerIdSize);
  Put32(out, entry.uid);
  out.push_back(zipread::kOwnerIdSize);
  Put32(out, entry.gid);
}

// The fields both headers carry after their ZIP64 field.
void PutKeptMetadata(std::vector<std::uint8_t>& out, const EntryHeader& entry) {
  PutTimeExtra(out, entry.mtime);
  PutNtfsExtra(out, entry);
  PutOwnerExtra(out, entry);
}

// The "dp" field: where the entry's pieces start (extra_fields.h).
void PutPieceTable(std::vector<std::uint8_t>& out, const std::vector<zipread::PieceStart>& pieces) {
  if (pieces.empty()) return;
  Put16(out, zipread::kPieceTableExtraId);
  Put16(out, static_cast<std::uint16_t>(1 + pieces.size() * zipread::kPieceStartSize));
  out.push_back(zipread::kPieceTableVersion);
  for (const zipread::PieceStart& piece : pieces) {
    Put64(out, piece.compressed);
    Put64(out, piece.decoded);
  }
}

// Names beyond ASCII are flagged UTF-8 when they are; other bytes are left
// for readers to take as code page 437. A name of ASCII with a control
// character is left unflagged too: the UTF-8 flag on such a name makes
// libzip refuse the whole archive as inconsistent. Its bytes are kept as
// they are, and the entries are recorded as made on Unix, whose names are
// bytes (or on DOS, for a host without Unix modes, whose names are UTF-8
// always).
std::uint16_t GeneralFlags(const EntryHeader& entry) {
  std::uint16_t flags = entry.method == kMethodDeflated ? entry.deflateOption : 0;
  if (HasNonAscii(entry.name) && host::IsValidUtf8(entry.name)) flags |= kFlagUtf8;
  return flags;
}

std::uint16_t NeededVersion(bool zip64) { return zip64 ? kNeedZip64 : kNeedDeflate; }

std::uint32_t Clamp32(std::uint64_t value) { return value >= kMax32 ? kMax32 : static_cast<std::uint32_t>(value); }

void PutName(std::vector<std::uint8_t>& out, const std::string& name) { out.insert(out.end(), name.begin(), name.end()); }

}  // namespace

void Put16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  Put16(out, static_cast<std::uint16_t>(value));
  Put16(out, static_cast<std::uint16_t>(value >> 16));
}

void Put64(std::vector<std::uint8_t>& out, std::uint64_t value) {
  Put32(out, static_cast<std::uint32_t>(value));
  Put32(out, static_cast<std::uint32_t>(value >> 32));
}

bool NeedsZip64Sizes(std::uint64_t size) { return size >= kMax32; }

std::uint32_t DosDateTime(std::int64_t mtime) {
  std::time_t seconds = static_cast<std::time_t>(mtime);
  std::tm local{};
  if (!host::ToLocalTime(seconds, local) || local.tm_year < 80) return (1 << 16) | (1 << 21);  // 1980-01-01
  if (local.tm_year > 207) return (31u << 16) | (12u << 21) | (127u << 25) | (23u << 11) | (59u << 5) | 29u;
  std::uint32_t date = static_cast<std::uint32_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  std::uint32_t time = static_cast<std::uint32_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  return (date << 16) | time;
}

std::vector<std::uint8_t> LocalHeader(const EntryHeader& entry) {
  bool zip64 = NeedsZip64Sizes(entry.size);
  std::vector<std::uint8_t> extra;
  if (zip64) {
    Put16(extra, kZip64ExtraId);
    Put16(extra, 16);
    Put64(extra, entry.size);
    Put64(extra, entry.compressedSize);
  }
  PutKeptMetadata(extra, entry);

  std::vector<std::uint8_t> out;
  out.reserve(30 + entry.name.size() + extra.size());
  Put32(out, kLocalSignature);
  Put16(out, NeededVersion(zip64));
  Put16(out, GeneralFlags(entry));
  Put16(out, entry.method);
  Put32(out, DosDateTime(entry.mtime));
  Put32(out, entry.crc);
  Put32(out, zip64 ? kMax32 : static_cast<std::uint32_t>(entry.compressedSize));
  Put32(out, zip64 ? kMax32 : static_cast<std::uint32_t>(entry.size));
  Put16(out, static_cast<std::uint16_t>(entry.name.size()));
  Put16(out, static_cast<std::uint16_t>(extra.size()));
  PutName(out, entry.name);
  out.insert(out.end(), extra.begin(), extra.end());
  return out;
}

std::vector<std::uint8_t> CentralEntry(const EntryHeader& entry) {
  // Each field too large for its 32-bit slot moves into the ZIP64 extra,
  // in the fixed order size, compressed size, offset.
  std::vector<std::uint8_t> zip64;
  if (entry.size >= kMax32) Put64(zip64, entry.size);
  if (entry.compressedSize >= kMax32) Put64(zip64, entry.compressedSize);
  if (entry.localOffset >= kMax32) Put64(zip64, entry.localOffset);
  std::vector<std::uint8_t> extra;
  if (!zip64.empty()) {
    Put16(extra, kZip64ExtraId);
    Put16(extra, static_cast<std::uint16_t>(zip64.size()));
    extra.insert(extra.end(), zip64.begin(), zip64.end());
  }
  PutKeptMetadata(extra, entry);
  if (entry.method == kMethodDeflated) PutPieceTable(extra, entry.pieces);

  // Where the host has Unix modes, the mode in the high half and DOS's
  // read-only bit from the owner's write bit; else the DOS attributes alone.
  const bool unix = entry.unixMode != 0;
  std::uint32_t dosAttributes = entry.isDirectory ? host::kDirectory : 0;
  if (unix && (entry.unixMode & 0200) == 0) dosAttributes |= host::kReadOnly;
  if (!unix) dosAttributes |= entry.dosAttributes & (host::kReadOnly | host::kHidden | host::kSystem | host::kArchive);

  std::vector<std::uint8_t> out;
  out.reserve(46 + entry.name.size() + extra.size());
  Put32(out, kCentralSignature);
  Put16(out, unix ? kMadeByUnix : kMadeByDos);
  Put16(out, NeededVersion(!zip64.empty() || NeedsZip64Sizes(entry.size)));
  Put16(out, GeneralFlags(entry));
  Put16(out, entry.method);
  Put32(out, DosDateTime(entry.mtime));
  Put32(out, entry.crc);
  Put32(out, Clamp32(entry.compressedSize));
  Put32(out, Clamp32(entry.size));
  Put16(out, static_cast<std::uint16_t>(entry.name.size()));
  Put16(out, static_cast<std::uint16_t>(extra.size()));
  Put16(out, 0);  // comment length
  Put16(out, 0);  // disk number
  Put16(out, 0);  // internal attributes
  Put32(out, (entry.unixMode << 16) | dosAttributes);
  Put32(out, Clamp32(entry.localOffset));
  PutName(out, entry.name);
  out.insert(out.end(), extra.begin(), extra.end());
  return out;
}

std::vector<std::uint8_t> EndRecords(std::uint64_t entryCount, std::uint64_t centralOffset, std::uint64_t centralSize,
                                     const std::vector<std::uint8_t>& comment) {
  std::vector<std::uint8_t> out;
  bool zip64 = entryCount >= kMax16 || centralOffset >= kMax32 || centralSize >= kMax32;
  if (zip64) {
    std::uint64_t end64Offset = centralOffset + centralSize;
    Put32(out, kZip64EndSignature);
    Put64(out, 44);  // size of the rest of this record
    Put16(out, kMadeByUnix);
    Put16(out, kNeedZip64);
    Put32(out, 0);  // this disk
    Put32(out, 0);  // disk of the central directory
    Put64(out, entryCount);
    Put64(out, entryCount);
    Put64(out, centralSize);
    Put64(out, centralOffset);
    Put32(out, kZip64LocatorSignature);
    Put32(out, 0);
    Put64(out, end64Offset);
    Put32(out, 1);  // total disks
  }
  std::uint16_t count16 = entryCount >= kMax16 ? kMax16 : static_cast<std::uint16_t>(entryCount);
  Put32(out, kEndSignature);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, count16);
  Put16(out, count16);
  Put32(out, Clamp32(centralSize));
  Put32(out, Clamp32(centralOffset));
  Put16(out, static_cast<std::uint16_t>(comment.size()));
  out.insert(out.end(), comment.begin(), comment.end());
  return out;
}

}  // namespace zipio
