// Archives laid out byte by byte for the reader's own tests: each entry's
// local header and data, the central directory (in any order, a record
// pointing anywhere), ZIP64 records, and whatever comes before, between and
// after, so that each case shows one feature or one fault of the container.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zipread_test {

struct ZipEntry {
  ZipEntry(std::string name, std::string data, std::string extra = "")
      : name(std::move(name)), data(std::move(data)), extra(std::move(extra)) {}
  std::string name;
  std::string data;  // stored as it is (method 0 unless method says otherwise)
  std::string extra;                       // in both headers
  std::optional<std::string> localName;    // the local header's name, when it differs
  std::uint16_t method = 0;
  std::uint32_t unixMode = 0100644;
  bool descriptor = false;  // flag bit 3: zero CRC and sizes locally, a signed descriptor after the data
  bool withoutDescriptor = false;  // ... but none after the data after all
  bool zip64Sizes = false;  // the central record's sizes are markers, the real ones in a ZIP64 field
  std::uint32_t crc() const;
};

struct ZipLayout {
  std::vector<ZipEntry> entries;
  std::string before;               // a stub before the first local header
  bool offsetsFromArchive = false;  // offsets count from after `before` (a stub put before a finished archive)
  std::vector<std::string> gaps;    // bytes after each entry's data (and descriptor), by entry
  // The central records, each naming the entry whose local header it points
  // at; empty: one per entry, in order.
  std::vector<std::size_t> centralOrder;
  bool centralDirectory = true;  // false: local headers alone
  bool zip64End = false;         // a ZIP64 end record and locator; the end record's fields are markers
  std::optional<std::uint16_t> countField;  // the end record's entry count as written
  std::uint16_t disk = 0;                   // this part's and the directory's part numbers
  std::string comment;
  std::string after;  // bytes past the end record's comment
};

std::string Build(const ZipLayout& layout);

// An empty end record, as a comment may hold one.
std::string EmptyEndRecord();
// An extra field of the given id and content.
std::string ExtraField(std::uint16_t id, const std::string& content);
std::string Le16(std::uint16_t value);
std::string Le32(std::uint32_t value);
std::string Le64(std::uint64_t value);

}  // namespace zipread_test
