// Laying out ZIP archives for the reader's tests.
#include "tests/zipread/zip_bytes.h"

#include <zlib.h>

namespace zipread_test {

namespace {

// Builds a whole ZIP archive as one string by joining little-endian fields. Build appends each
// local header with its data and notes where it began, then writes central records from those
// offsets, then the end records, so every offset and size comes from the length of the string so
// far. Values are cast to their field's width unchecked, which lets a layout describe a faulty
// container.
constexpr std::uint32_t kMarker32 = 0xffffffff;

// With descriptor set, flag bit 3 is raised and CRC and sizes are zero here. zip64Sizes changes
// nothing in this header, only in the central record.
std::string LocalHeader(const ZipEntry& entry) {
  const std::string& name = entry.localName.value_or(entry.name);
  const std::uint32_t size = entry.descriptor ? 0 : static_cast<std::uint32_t>(entry.data.size());
  return Le32(0x04034b50) + Le16(20) + Le16(entry.descriptor ? 8 : 0) + Le16(entry.method) + Le16(0) +
         Le16(0x5021) + Le32(entry.descriptor ? 0 : entry.crc()) + Le32(size) + Le32(size) +
         Le16(static_cast<std::uint16_t>(name.size())) + Le16(static_cast<std::uint16_t>(entry.extra.size())) + name +
         entry.extra;
}

std::string CentralRecord(const ZipEntry& entry, std::uint64_t localOffset) {
  std::string extra = entry.extra;
  std::uint32_t size = static_cast<std::uint32_t>(entry.data.size());
  if (entry.zip64Sizes) {
    // Data is written as it is, so the uncompressed and compressed sizes are the same number.
    extra += ExtraField(0x0001, Le64(entry.data.size()) + Le64(entry.data.size()));
    size = kMarker32;
  }
  // The high byte 3 of 0x031e marks a Unix host, so the mode sits in the upper half of the
  // external attributes: 0100644 becomes 0x81a40000.
  return Le32(0x02014b50) + Le16(0x031e) + Le16(20) + Le16(entry.descriptor ? 8 : 0) + Le16(entry.method) +
         Le16(0) + Le16(0x5021) + Le32(entry.crc()) + Le32(size) + Le32(size) +
         Le16(static_cast<std::uint16_t>(entry.name.size())) + Le16(static_cast<std::uint16_t>(extra.size())) +
         Le16(0) + Le16(0) + Le16(0) + Le32(entry.unixMode << 16) + Le32(static_cast<std::uint32_t>(localOffset)) +
         entry.name + extra;
}

}  // namespace

std::uint32_t ZipEntry::crc() const {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// Low byte first, so Le32(0x04034b50) yields the bytes 50 4b 03 04, "PK" and two more.
std::string Le16(std::uint16_t value) { return {static_cast<char>(value & 0xff), static_cast<char>(value >> 8)}; }
std::string Le32(std::uint32_t value) {
  return Le16(static_cast<std::uint16_t>(value)) + Le16(static_cast<std::uint16_t>(value >> 16));
}
std::string Le64(std::uint64_t value) {
  return Le32(static_cast<std::uint32_t>(value)) + Le32(static_cast<std::uint32_t>(value >> 32));
}

std::string ExtraField(std::uint16_t id, const std::string& content) {
  return Le16(id) + Le16(static_cast<std::uint16_t>(content.size())) + content;
}

std::string EmptyEndRecord() { return Le32(0x06054b50) + std::string(18, '\0'); }

std::string Build(const ZipLayout& layout) {
  std::string out = layout.before;
  const std::uint64_t base = layout.offsetsFromArchive ? layout.before.size() : 0;
  std::vector<std::uint64_t> offsets;
  for (std::size_t i = 0; i < layout.entries.size(); ++i) {
    const ZipEntry& entry = layout.entries[i];
    // Taken before the header is appended. With a 300-byte stub the first offset is 300, or 0 when
    // offsetsFromArchive is set.
    offsets.push_back(out.size() - base);
    out += LocalHeader(entry) + entry.data;
    if (entry.descriptor && !entry.withoutDescriptor) {
      out += Le32(0x08074b50) + Le32(entry.crc()) + Le32(static_cast<std::uint32_t>(entry.data.size())) +
             Le32(static_cast<std::uint32_t>(entry.data.size()));
    }
    if (i < layout.gaps.size()) out += layout.gaps[i];
  }
  if (!layout.centralDirectory) return out + layout.after;
  std::vector<std::size_t> order = layout.centralOrder;
  if (order.empty()) {
    for (std::size_t i = 0; i < layout.entries.size(); ++i) order.push_back(i);
  }
  const std::uint64_t centralStart = out.size() - base;
  // An index may repeat, giving several records for one local header, but must be below the number
  // of entries.
  for (std::size_t i : order) out += CentralRecord(layout.entries[i], offsets[i]);
  const std::uint64_t centralSize = out.size() - base - centralStart;
  const std::uint16_t count = layout.countField.value_or(static_cast<std::uint16_t>(order.size()));
  if (layout.zip64End) {
    const std::uint64_t zip64At = out.size() - base;
    // 44 counts the bytes after this size field: 2+2+4+4 and four 8-byte values.
    out += Le32(0x06064b50) + Le64(44) + Le16(45) + Le16(45) + Le32(layout.disk) + Le32(layout.disk) +
           Le64(order.size()) + Le64(order.size()) + Le64(centralSize) + Le64(centralStart);
    out += Le32(0x07064b50) + Le32(layout.disk) + Le64(zip64At) + Le32(layout.disk + 1);
    out += Le32(0x06054b50) + Le16(0xffff) + Le16(0xffff) + Le16(0xffff) + Le16(0xffff) + Le32(kMarker32) +
           Le32(kMarker32);
  } else {
    out += Le32(0x06054b50) + Le16(layout.disk) + Le16(layout.disk) + Le16(count) + Le16(count) +
           Le32(static_cast<std::uint32_t>(centralSize)) + Le32(static_cast<std::uint32_t>(centralStart));
  }
  // Both branches stop just before the comment length, which is added here.
  return out + Le16(static_cast<std::uint16_t>(layout.comment.size())) + layout.comment + layout.after;
}

}  // namespace zipread_test
