// The records of the ZIP container as this project reads them: the end
// record (and its ZIP64 form), central-directory headers, local headers and
// their extra fields, each parsed from bytes already read. Nothing here
// touches a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "zipread/archive_reader.h"

namespace zipread {

using Bytes = std::span<const std::uint8_t>;

inline constexpr std::uint32_t kLocalSignature = 0x04034b50;
inline constexpr std::uint32_t kCentralSignature = 0x02014b50;
inline constexpr std::uint32_t kEndSignature = 0x06054b50;
inline constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
inline constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
inline constexpr std::uint32_t kDescriptorSignature = 0x08074b50;
inline constexpr std::uint32_t kSpanningSignature = 0x30304b50;  // "PK00": a split archive written as one piece

inline constexpr std::size_t kLocalHeaderSize = 30;
inline constexpr std::size_t kCentralHeaderSize = 46;
inline constexpr std::size_t kEndRecordSize = 22;
inline constexpr std::size_t kZip64LocatorSize = 20;
inline constexpr std::size_t kZip64EndSize = 56;

// Flag bit 3: CRC and sizes follow the data in a data descriptor.
inline constexpr std::uint16_t kFlagDescriptor = 1u << 3;
// Flag bit 6: encrypted with a method named in the strong-encryption header.
inline constexpr std::uint16_t kFlagStrongEncryption = 1u << 6;
// Flag bit 11: the name is UTF-8.
inline constexpr std::uint16_t kFlagUtf8 = 1u << 11;

std::uint16_t Le16(const std::uint8_t* p);
std::uint32_t Le32(const std::uint8_t* p);
std::uint64_t Le64(const std::uint8_t* p);

// Where the end record says the central directory is.
struct EndRecord {
  std::uint64_t entryCount = 0;
  std::uint64_t centralSize = 0;
  std::uint64_t centralOffset = 0;
  std::uint16_t commentLength = 0;
  std::uint32_t disk = 0;           // the part of a split archive this record ends (0: the only one)
  std::uint32_t directoryDisk = 0;  // the part its central directory starts in
  // A field holds its "see the ZIP64 record" value; it only means that when
  // a ZIP64 locator precedes the record (writers that have none store
  // exactly 65,535 entries, or sizes of 0xFFFFFFFF, as they are).
  bool needsZip64 = false;

  bool Split() const { return disk != 0 || directoryDisk != 0; }
};

// bytes start at the signature and hold at least kEndRecordSize bytes.
std::optional<EndRecord> ParseEndRecord(Bytes bytes);
// The offset of the ZIP64 end record named by a locator.
std::optional<std::uint64_t> ParseZip64Locator(Bytes bytes);
// Fills the 64-bit values of the end record from a ZIP64 end record.
bool ParseZip64End(Bytes bytes, EndRecord& end);

// The fields both headers of an entry hold, in the same order in each.
struct HeaderFields {
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint16_t dosTime = 0;
  std::uint16_t dosDate = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressedSize = 0;
  std::uint64_t size = 0;
  std::uint16_t nameLength = 0;
  std::uint16_t extraLength = 0;
};

// The fixed part of a central-directory header.
struct CentralHeader : HeaderFields {
  std::uint16_t madeBy = 0;
  std::uint16_t commentLength = 0;
  std::uint32_t diskStart = 0;
  std::uint32_t externalAttributes = 0;
  std::uint64_t localOffset = 0;

  std::size_t RecordLength() const { return kCentralHeaderSize + nameLength + extraLength + commentLength; }
};

std::optional<CentralHeader> ParseCentralHeader(Bytes bytes);

// The fixed part of a local header.
struct LocalHeader : HeaderFields {
  std::size_t HeaderLength() const { return kLocalHeaderSize + nameLength + extraLength; }
};

std::optional<LocalHeader> ParseLocalHeader(Bytes bytes);

// The entry a central-directory record describes: name, extra is the
// variable part after the fixed header.
ArchiveEntry CentralEntry(const CentralHeader& header, Bytes name, Bytes extra);

// The entry a local header describes (no mode: local headers carry none).
ArchiveEntry LocalEntry(const LocalHeader& header, Bytes name, Bytes extra);

// Entry names as UTF-8. A name flagged UTF-8 is taken as it is, and so is
// a name made on Unix that is valid UTF-8: those are the host's own bytes,
// and guessing would turn a control byte into a code page 437 picture and
// restore another name. Any other name is read as code page 437 (DOS-made
// archives, and those made on Unix with a DOS code page's bytes).
std::string EntryNameText(Bytes name, std::uint16_t flags, bool madeOnUnix);

// A DOS date and time as local time, in seconds since the epoch.
std::int64_t DosTimeToUnix(std::uint16_t date, std::uint16_t time);

}  // namespace zipread
