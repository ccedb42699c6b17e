/*
 * Serializes entries into a complete ZIP archive held in one string. Local headers and data go
 * straight to the output while a matching central directory grows in a second string, which is
 * appended once all entries are written, followed by the end records. The extra-field builders
 * return byte strings that a caller can put in an entry's extra data. Nothing is compressed or
 * validated, so an entry can declare a method its data doesn't follow.
 */
#include "tests/zip/zip_fixture.h"

#include <zlib.h>

namespace ziptest {

namespace {

// Low byte first, as ZIP requires: 0x5000 becomes 00 50. Bits above the low 16 are dropped.
void Put16(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value & 0xff);
  out += static_cast<char>((value >> 8) & 0xff);
}
void Put32(std::string& out, std::uint32_t value) {
  Put16(out, value & 0xffff);
  Put16(out, value >> 16);
}
void Put64(std::string& out, std::uint64_t value) {
  Put32(out, static_cast<std::uint32_t>(value));
  Put32(out, static_cast<std::uint32_t>(value >> 32));
}

constexpr std::uint32_t kDosTime = 0x5000;  // 10:00:00

}  // namespace

std::string MakeZip(const std::vector<FixtureEntry>& entries, FixtureOptions options) {
  std::string out;
  std::string central;
  std::uint16_t flags = options.descriptors ? 8 : 0;
  for (const FixtureEntry& entry : entries) {
    std::uint32_t crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()), static_cast<uInt>(entry.data.size())));
    std::uint32_t size = static_cast<std::uint32_t>(entry.data.size());
    // Taken before the local header is appended, so the central record points at the header's
    // first byte.
    std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    Put32(out, 0x04034b50);
    Put16(out, 20);
    Put16(out, flags);
    Put16(out, entry.method);
    Put16(out, kDosTime);
    Put16(out, entry.dosDate);
    Put32(out, options.descriptors ? 0 : crc);
    Put32(out, options.descriptors ? 0 : size);
    Put32(out, options.descriptors ? 0 : size);
    Put16(out, static_cast<std::uint32_t>(entry.name.size()));
    Put16(out, static_cast<std::uint32_t>(entry.extra.size()));
    out += entry.name + entry.extra + entry.data;
    // The local header carried zeros, so the real CRC and sizes follow the data; the central
    // record has them either way.
    if (options.descriptors) {
      Put32(out, 0x08074b50);
      Put32(out, crc);
      Put32(out, size);
      Put32(out, size);
    }
    Put32(central, 0x02014b50);
    // The high byte names the host system, 3 for Unix: 3 << 8 | 20 is 0x0314. It tells readers
    // that the upper half of the external attributes holds a mode.
    Put16(central, entry.unixMode != 0 ? 3 << 8 | 20 : 20);
    Put16(central, 20);
    Put16(central, flags);
    Put16(central, entry.method);
    Put16(central, kDosTime);
    Put16(central, entry.dosDate);
    Put32(central, crc);
    Put32(central, size);
    Put32(central, size);
    Put16(central, static_cast<std::uint32_t>(entry.name.size()));
    Put16(central, static_cast<std::uint32_t>(entry.extra.size()));
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put32(central, entry.unixMode << 16 | entry.dosAttributes);
    Put32(central, offset);
    central += entry.name + entry.extra;
  }
  std::uint64_t centralOffset = out.size();
  out += central;
  std::uint64_t count = entries.size();
  // 65535 entries already need ZIP64, because 0xffff in the 16-bit count is the marker itself.
  // Sizes and offsets play no part in the choice.
  bool zip64 = count > 0xfffe;
  if (zip64) {
    std::uint64_t recordOffset = out.size();
    Put32(out, 0x06064b50);
    // Counts the bytes after this field: 2 + 2 + 4 + 4 + 4 * 8 = 44.
    Put64(out, 44);
    Put16(out, 45);
    Put16(out, 45);
    Put32(out, 0);
    Put32(out, 0);
    Put64(out, count);
    Put64(out, count);
    Put64(out, central.size());
    Put64(out, centralOffset);
    Put32(out, 0x07064b50);
    Put32(out, 0);
    Put64(out, recordOffset);
    Put32(out, 1);
  }
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, zip64 ? 0xffff : static_cast<std::uint32_t>(count));
  Put16(out, zip64 ? 0xffff : static_cast<std::uint32_t>(count));
  Put32(out, static_cast<std::uint32_t>(central.size()));
  Put32(out, static_cast<std::uint32_t>(centralOffset));
  Put16(out, 0);
  return out;
}

std::string ExtendedTimeField(std::uint32_t mtime) {
  std::string field;
  Put16(field, 0x5455);
  // One flag byte plus the four-byte time; flag bit 0 says a modification time is present.
  Put16(field, 5);
  field += '\1';
  Put32(field, mtime);
  return field;
}

std::string NtfsTimeField(std::uint64_t ticks) {
  std::string field;
  Put16(field, 0x000a);
  // 4 reserved bytes, 4 for the attribute's tag and size, and 24 for three 8-byte times.
  Put16(field, 32);
  Put32(field, 0);
  Put16(field, 1);
  Put16(field, 24);
  Put64(field, ticks);
  Put64(field, ticks);
  Put64(field, ticks);
  return field;
}

}  // namespace ziptest
