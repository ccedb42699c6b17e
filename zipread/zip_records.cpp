// Parsing of the ZIP container's records.
#include "zipread/zip_records.h"

#include <zlib.h>

#include <ctime>
#include <optional>
#include <string_view>

#include "host/dos_search.h"
#include "zipread/extra_fields.h"

namespace zipread {

namespace {

constexpr std::uint16_t kUnicodePathExtraId = 0x7075;
constexpr std::uint16_t kAesExtraId = 0x9901;
constexpr std::uint32_t kMarker32 = 0xffffffff;
constexpr std::uint16_t kMarker16 = 0xffff;
constexpr std::uint8_t kMadeByUnix = 3;

// The upper half of code page 437 in UTF-8 (the lower half is ASCII).
constexpr const char* kCp437High[128] = {
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00a0",
};

std::string_view AsText(Bytes bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

// The values a ZIP64 extra field replaces, in the order it stores them.
struct Zip64Values {
  std::uint64_t* size = nullptr;
  std::uint64_t* compressedSize = nullptr;
  std::uint64_t* localOffset = nullptr;
};

void ReadZip64(Bytes data, const Zip64Values& values) {
  std::size_t at = 0;
  for (std::uint64_t* value : {values.size, values.compressedSize, values.localOffset}) {
    if (value == nullptr || *value != kMarker32) continue;
    if (at + 8 > data.size()) return;
    *value = Le64(data.data() + at);
    at += 8;
  }
}

// The entry's DOS time, already read, tells how to take the field's 32 bits
// (extra_fields.h); a value that contradicts it is not taken.
void ReadExtendedTime(Bytes data, ArchiveEntry& entry) {
  if (data.size() < kTimeExtraSize || (data[0] & kTimeHasModification) == 0 || entry.exactTime) return;
  if (const std::optional<std::int64_t> seconds = TimeExtraSeconds(Le32(data.data() + 1), entry.mtime)) {
    entry.mtime = *seconds;
    entry.exactTime = true;
  }
}

void ReadNtfsTime(Bytes data, ArchiveEntry& entry) {
  if (const std::optional<ExactTime> time = ParseNtfsExtra(data.data(), data.size())) {
    entry.mtime = time->seconds;
    entry.mtimeNanos = time->nanos;
    entry.exactTime = true;
  }
  if (const std::optional<NtfsTimes> times = ParseNtfsTimes(data.data(), data.size())) {
    entry.hasNtfsTimes = true;
    entry.accessed = times->accessed;
    entry.created = times->created;
  }
}

// The UTF-8 name some archivers add beside a name in a local code page; it
// only counts while it belongs to that very name (its CRC says so).
void ReadUnicodePath(Bytes data, Bytes name, ArchiveEntry& entry) {
  if (data.size() < 5 || data[0] != 1) return;
  std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, name.data(), static_cast<uInt>(name.size())));
  Bytes text = data.subspan(5);
  if (Le32(data.data() + 1) == crc && host::IsValidUtf8(AsText(text))) entry.name = AsText(text);
}

void ReadUnixOwner(Bytes data, ArchiveEntry& entry) {
  if (const std::optional<Owner> owner = ParseOwnerExtra(data.data(), data.size())) {
    entry.hasOwner = true;
    entry.uid = owner->uid;
    entry.gid = owner->gid;
  }
}

// Walks the extra fields; a field whose length runs past the end stops the
// walk, so a damaged field costs only what follows it in this record.
void ReadExtraFields(Bytes extra, Bytes name, const Zip64Values& zip64, ArchiveEntry& entry) {
  bool ntfs = false;
  for (std::size_t at = 0; at + 4 <= extra.size();) {
    std::uint16_t id = Le16(extra.data() + at);
    std::uint16_t length = Le16(extra.data() + at + 2);
    at += 4;
    if (at + length > extra.size()) return;
    Bytes data = extra.subspan(at, length);
    if (id == kZip64ExtraId) ReadZip64(data, zip64);
    if (id == kNtfsExtraId) {
      entry.exactTime = false;  // the finer time wins over the extended one
      ReadNtfsTime(data, entry);
      ntfs = entry.exactTime;
    }
    if (id == kTimeExtraId && !ntfs) ReadExtendedTime(data, entry);
    if (id == kUnicodePathExtraId) ReadUnicodePath(data, name, entry);
    if (id == kOwnerExtraId) ReadUnixOwner(data, entry);
    if (id == kPieceTableExtraId) entry.pieces = ParsePieceTable(data.data(), data.size());
    if (id == kAesExtraId && length >= 7 && entry.encryption != 0) entry.encryption = kEncryptionAes + data[4];
    at += length;
  }
}

// The DOS directory attribute in the low byte of the external attributes.
constexpr std::uint32_t kDosDirectoryAttribute = 0x10;

// The file type bits of a Unix mode as archives record them, the same on
// every host (Windows has no symbolic-link type in its C library).
constexpr std::uint32_t kUnixTypeMask = 0170000;
constexpr std::uint32_t kUnixLink = 0120000;
constexpr std::uint32_t kUnixDirectory = 0040000;

// A trailing slash or the Unix mode tells a directory; without a Unix mode,
// the DOS attribute does (some writers give a directory no slash).
EntryKind KindOf(const std::string& name, std::uint32_t unixMode, std::uint32_t externalAttributes) {
  bool slash = !name.empty() && name.back() == '/';
  if ((unixMode & kUnixTypeMask) == kUnixLink && !slash) return EntryKind::kLink;
  if (slash || (unixMode & kUnixTypeMask) == kUnixDirectory) return EntryKind::kDirectory;
  if ((unixMode & kUnixTypeMask) == 0 && (externalAttributes & kDosDirectoryAttribute) != 0) return EntryKind::kDirectory;
  return EntryKind::kFile;
}

// The shared fields, from the flags on: at offset 8 of a central header, 6 of a local one.
void ParseHeaderFields(const std::uint8_t* p, HeaderFields& h) {
  h.flags = Le16(p);
  h.method = Le16(p + 2);
  h.dosTime = Le16(p + 4);
  h.dosDate = Le16(p + 6);
  h.crc = Le32(p + 8);
  h.compressedSize = Le32(p + 12);
  h.size = Le32(p + 16);
  h.nameLength = Le16(p + 20);
  h.extraLength = Le16(p + 22);
}

// The fields both headers share, into the entry.
void CommonFields(const HeaderFields& header, Bytes name, bool madeOnUnix, ArchiveEntry& entry) {
  entry.flags = header.flags;
  entry.method = header.method;
  if ((header.flags & 1) != 0) {
    entry.encryption = (header.flags & kFlagStrongEncryption) != 0 ? kEncryptionStrong : kEncryptionTraditional;
  }
  entry.name = EntryNameText(name, header.flags, madeOnUnix);
  entry.mtime = DosTimeToUnix(header.dosDate, header.dosTime);
  entry.crc = header.crc;
  entry.size = header.size;
  entry.compressedSize = header.compressedSize;
}

}  // namespace

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t Le32(const std::uint8_t* p) { return Le16(p) | static_cast<std::uint32_t>(Le16(p + 2)) << 16; }
std::uint64_t Le64(const std::uint8_t* p) { return Le32(p) | static_cast<std::uint64_t>(Le32(p + 4)) << 32; }

std::optional<EndRecord> ParseEndRecord(Bytes bytes) {
  if (bytes.size() < kEndRecordSize || Le32(bytes.data()) != kEndSignature) return std::nullopt;
  const std::uint8_t* p = bytes.data();
  EndRecord end;
  end.entryCount = Le16(p + 10);
  end.centralSize = Le32(p + 12);
  end.centralOffset = Le32(p + 16);
  end.commentLength = Le16(p + 20);
  // A disk number of 0xFFFF is the ZIP64 record's to give.
  if (Le16(p + 4) != kMarker16) end.disk = Le16(p + 4);
  if (Le16(p + 6) != kMarker16) end.directoryDisk = Le16(p + 6);
  end.needsZip64 = Le16(p + 10) == kMarker16 || Le16(p + 8) == kMarker16 || end.centralSize == kMarker32 ||
                   end.centralOffset == kMarker32 || Le16(p + 4) == kMarker16 || Le16(p + 6) == kMarker16;
  return end;
}

std::optional<std::uint64_t> ParseZip64Locator(Bytes bytes) {
  if (bytes.size() < kZip64LocatorSize || Le32(bytes.data()) != kZip64LocatorSignature) return std::nullopt;
  return Le64(bytes.data() + 8);
}

bool ParseZip64End(Bytes bytes, EndRecord& end) {
  if (bytes.size() < kZip64EndSize || Le32(bytes.data()) != kZip64EndSignature) return false;
  end.disk = Le32(bytes.data() + 16);
  end.directoryDisk = Le32(bytes.data() + 20);
  end.entryCount = Le64(bytes.data() + 32);
  end.centralSize = Le64(bytes.data() + 40);
  end.centralOffset = Le64(bytes.data() + 48);
  return true;
}

std::optional<CentralHeader> ParseCentralHeader(Bytes bytes) {
  if (bytes.size() < kCentralHeaderSize || Le32(bytes.data()) != kCentralSignature) return std::nullopt;
  const std::uint8_t* p = bytes.data();
  CentralHeader h;
  h.madeBy = Le16(p + 4);
  ParseHeaderFields(p + 8, h);
  h.commentLength = Le16(p + 32);
  h.diskStart = Le16(p + 34);
  h.externalAttributes = Le32(p + 38);
  h.localOffset = Le32(p + 42);
  return h;
}

std::optional<LocalHeader> ParseLocalHeader(Bytes bytes) {
  if (bytes.size() < kLocalHeaderSize || Le32(bytes.data()) != kLocalSignature) return std::nullopt;
  LocalHeader h;
  ParseHeaderFields(bytes.data() + 6, h);
  return h;
}

ArchiveEntry CentralEntry(const CentralHeader& header, Bytes name, Bytes extra) {
  ArchiveEntry entry;
  const bool madeOnUnix = header.madeBy >> 8 == kMadeByUnix;
  CommonFields(header, name, madeOnUnix, entry);
  entry.localOffset = header.localOffset;
  ReadExtraFields(extra, name, {&entry.size, &entry.compressedSize, &entry.localOffset}, entry);
  if (madeOnUnix) entry.unixMode = header.externalAttributes >> 16;
  entry.madeBy = header.madeBy;
  entry.externalAttributes = header.externalAttributes;
  entry.kind = KindOf(entry.name, entry.unixMode, header.externalAttributes);
  return entry;
}

ArchiveEntry LocalEntry(const LocalHeader& header, Bytes name, Bytes extra) {
  ArchiveEntry entry;
  // A local header does not say where it was made: a name of valid UTF-8
  // is taken as it is, as most archives made today hold such names.
  CommonFields(header, name, true, entry);
  ReadExtraFields(extra, name, {&entry.size, &entry.compressedSize, nullptr}, entry);
  entry.kind = KindOf(entry.name, 0, 0);
  return entry;
}

std::string EntryNameText(Bytes name, std::uint16_t flags, bool madeOnUnix) {
  std::string_view text = AsText(name);
  if ((flags & kFlagUtf8) != 0 || (madeOnUnix && host::IsValidUtf8(text))) return std::string(text);
  std::string converted;
  for (unsigned char c : text) converted += c < 0x80 ? std::string(1, static_cast<char>(c)) : kCp437High[c - 0x80];
  return converted;
}

std::int64_t DosTimeToUnix(std::uint16_t date, std::uint16_t time) {
  // mktime looks up the time zone on every call; entries of an archive
  // mostly share the hour they were made in, so the hour is converted once.
  thread_local std::uint32_t cachedHour = 0xffffffff;
  thread_local std::int64_t cachedStart = 0;
  std::uint32_t hour = static_cast<std::uint32_t>(date) << 5 | time >> 11;
  if (hour != cachedHour) {
    std::tm local{};
    local.tm_year = (date >> 9) + 80;
    local.tm_mon = ((date >> 5) & 15) - 1;
    local.tm_mday = date & 31;
    local.tm_hour = time >> 11;
    local.tm_isdst = -1;
    cachedStart = static_cast<std::int64_t>(std::mktime(&local));
    cachedHour = hour;
  }
  return cachedStart + ((time >> 5) & 63) * 60 + (time & 31) * 2;
}

}  // namespace zipread
