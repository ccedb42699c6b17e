// Byte layout of the ZIP records: local header, central directory entry,
// ZIP64 end record and locator, end of central directory record.
#include "outside/zip/zip_format.h"

#include <algorithm>

#include "host/dos_search.h"

namespace zipio {

namespace {

constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kEnd64Signature = 0x06064b50;
constexpr std::uint32_t kEnd64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint16_t kMadeByUnix = (3 << 8) | 63;  // Unix, format version 6.3
constexpr std::uint16_t kNeedDeflate = 20;
constexpr std::uint16_t kNeedZip64 = 45;
constexpr std::uint16_t kFlagUtf8 = 1 << 11;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::uint16_t kTimeExtraId = 0x5455;  // "UT": exact modification time

bool HasNonAscii(std::string_view name) {
  return std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

bool TimeFits32(std::int64_t mtime) { return mtime >= INT32_MIN && mtime <= INT32_MAX; }

// The "UT" field with the modification time only (same form local and central).
void PutTimeExtra(std::vector<std::uint8_t>& out, std::int64_t mtime) {
  if (!TimeFits32(mtime)) return;
  Put16(out, kTimeExtraId);
  Put16(out, 5);
  out.push_back(1);  // flags: modification time present
  Put32(out, static_cast<std::uint32_t>(static_cast<std::int32_t>(mtime)));
}

// Names beyond ASCII are flagged UTF-8 when they are; other bytes are left
// for readers to take as code page 437. A name of ASCII with a control
// character is left unflagged too: the UTF-8 flag on such a name makes
// libzip refuse the whole archive as inconsistent. Its bytes are kept as
// they are, and the entries are recorded as made on Unix, whose names are
// bytes.
std::uint16_t GeneralFlags(const EntryHeader& entry) {
  return HasNonAscii(entry.name) && host::IsValidUtf8(entry.name) ? kFlagUtf8 : 0;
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
  if (localtime_r(&seconds, &local) == nullptr || local.tm_year < 80) return (1 << 16) | (1 << 21);  // 1980-01-01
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
  PutTimeExtra(extra, entry.mtime);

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
  PutTimeExtra(extra, entry.mtime);

  std::uint32_t dosAttributes = entry.isDirectory ? 0x10 : 0;
  if ((entry.unixMode & 0200) == 0) dosAttributes |= 0x01;  // read-only

  std::vector<std::uint8_t> out;
  out.reserve(46 + entry.name.size() + extra.size());
  Put32(out, kCentralSignature);
  Put16(out, kMadeByUnix);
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

std::vector<std::uint8_t> EndRecords(std::uint64_t entryCount, std::uint64_t centralOffset, std::uint64_t centralSize) {
  std::vector<std::uint8_t> out;
  bool zip64 = entryCount >= kMax16 || centralOffset >= kMax32 || centralSize >= kMax32;
  if (zip64) {
    std::uint64_t end64Offset = centralOffset + centralSize;
    Put32(out, kEnd64Signature);
    Put64(out, 44);  // size of the rest of this record
    Put16(out, kMadeByUnix);
    Put16(out, kNeedZip64);
    Put32(out, 0);  // this disk
    Put32(out, 0);  // disk of the central directory
    Put64(out, entryCount);
    Put64(out, entryCount);
    Put64(out, centralSize);
    Put64(out, centralOffset);
    Put32(out, kEnd64LocatorSignature);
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
  Put16(out, 0);  // comment length
  return out;
}

}  // namespace zipio
