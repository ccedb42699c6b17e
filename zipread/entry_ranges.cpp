// Delimiting an entry's records in the file, and moving a central record.
#include "zipread/entry_ranges.h"

#include <algorithm>

#include "zipread/archive_file.h"
#include "zipread/archive_reader.h"
#include "zipread/central_directory.h"
#include "zipread/extra_fields.h"
#include "zipread/zip_records.h"

namespace zipread {

namespace {

// Finds where an entry's local record, data and descriptor lie in the archive file, rewrites a
// central record for another local-header offset, and compares a copied entry with its source.
// FindRanges locates the data through FindData, then extends the range over the data descriptor
// when the local header's flag announces one. CopiedWhole builds on both halves: it takes ranges
// and central records from two readers, relocates the source's record to the copy's offset, and
// compares the file bytes last. Failures come back as false or an empty optional.
constexpr std::uint32_t kMarker32 = 0xffffffff;
constexpr std::size_t kOffsetField = 42;       // in a central record
constexpr std::size_t kExtraLengthField = 30;  // in a central record
constexpr std::size_t kExtraHeader = 4;        // id and length of one extra field

// Writes byte by byte, low byte first, so p needs no alignment: 0x1234 is stored as 34 12. The
// wider stores are built on this one.
void Store16(std::uint8_t* p, std::uint16_t value) {
  p[0] = static_cast<std::uint8_t>(value);
  p[1] = static_cast<std::uint8_t>(value >> 8);
}

void Store32(std::uint8_t* p, std::uint32_t value) {
  Store16(p, static_cast<std::uint16_t>(value));
  Store16(p + 2, static_cast<std::uint16_t>(value >> 16));
}

void Store64(std::uint8_t* p, std::uint64_t value) {
  Store32(p, static_cast<std::uint32_t>(value));
  Store32(p + 4, static_cast<std::uint32_t>(value >> 32));
}

// The offset of the ZIP64 extra field within extra (at its id), if any.
std::optional<std::size_t> FindZip64Field(Bytes extra) {
  for (std::size_t at = 0; at + kExtraHeader <= extra.size();) {
    const std::uint16_t length = Le16(extra.data() + at + 2);
    // A field claiming more bytes than are left ends the search, which keeps a caller from
    // following its length past the extra data. Fewer than 4 trailing bytes are ignored by the
    // loop condition.
    if (at + kExtraHeader + length > extra.size()) return std::nullopt;
    if (Le16(extra.data() + at) == kZip64ExtraId) return at;
    at += kExtraHeader + length;
  }
  return std::nullopt;
}

// The length of the data descriptor at offset that holds the entry's CRC
// and sizes, with or without its signature, with 4- or 8-byte sizes (the
// form the local header implies first); nullopt when none there does.
std::optional<std::uint64_t> DescriptorLength(ReadWindow& window, std::uint64_t offset, const ArchiveEntry& entry,
                                              bool wideFirst) {
  // The four forms take 24 or 16 bytes with the signature and 20 or 12 without. The order matters
  // when both sizes are 0: a descriptor with 8-byte sizes then also matches as one with 4-byte
  // sizes, and the first match sets the length.
  for (bool signature : {true, false}) {
    for (bool wide : {wideFirst, !wideFirst}) {
      const std::size_t length = (signature ? 4 : 0) + 4 + (wide ? 16 : 8);
      const std::uint8_t* p = window.Get(offset, length);
      if (p == nullptr || (signature && Le32(p) != kDescriptorSignature)) continue;
      if (signature) p += 4;
      const std::uint64_t compressed = wide ? Le64(p + 4) : Le32(p + 4);
      const std::uint64_t size = wide ? Le64(p + 12) : Le32(p + 8);
      if (Le32(p) == entry.crc && compressed == entry.compressedSize && size == entry.size) return length;
    }
  }
  return std::nullopt;
}

// True when length bytes from offset in reader are those from copyOffset in
// copyReader; read a piece of at most a window at a time.
bool SameBytes(ArchiveReader& reader, std::uint64_t offset, ArchiveReader& copyReader, std::uint64_t copyOffset,
               std::uint64_t length) {
  std::vector<std::uint8_t> piece;
  std::string error;
  for (std::uint64_t done = 0; done < length;) {
    const std::uint64_t step = std::min<std::uint64_t>(length - done, ReadWindow::kCapacity);
    piece.clear();
    if (!reader.ReadRange(offset + done, step, [&](const std::uint8_t* data, std::size_t size) {
          piece.insert(piece.end(), data, data + size);
          return true;
        }, error)) {
      return false;
    }
    std::size_t at = 0;
    // The chunks of this read needn't match those of the first, so at carries the position in
    // piece from one call to the next. A difference and a failed read both end in false.
    if (!copyReader.ReadRange(copyOffset + done, step, [&](const std::uint8_t* data, std::size_t size) {
          const bool same = std::equal(data, data + size, piece.begin() + static_cast<std::ptrdiff_t>(at));
          at += size;
          return same;
        }, error)) {
      return false;
    }
    done += step;
  }
  return true;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> RelocatedCentralRecord(Bytes record, std::uint64_t localOffset) {
  std::optional<CentralHeader> header = ParseCentralHeader(record);
  if (!header || record.size() != header->RecordLength()) return std::nullopt;
  std::vector<std::uint8_t> moved(record.begin(), record.end());
  const std::size_t extraStart = kCentralHeaderSize + header->nameLength;
  const Bytes extra = record.subspan(extraStart, header->extraLength);
  const std::optional<std::size_t> zip64 = FindZip64Field(extra);
  // The ZIP64 field holds, in this order, the values whose fields hold the marker.
  std::size_t slot = kExtraHeader;
  // Each size held in the ZIP64 field pushes the offset 8 bytes further: with both sizes there,
  // slot is 4 + 8 + 8 = 20, counted from the field's id.
  if (header->size == kMarker32) slot += 8;
  if (header->compressedSize == kMarker32) slot += 8;
  if (header->localOffset == kMarker32) {
    // The field must reach past the offset's 8 bytes. With slot 20 its length must be at least 24,
    // since 20 + 8 = 4 + 24; a shorter one would have the store overwrite whatever follows.
    if (!zip64 || slot + 8 > kExtraHeader + Le16(extra.data() + *zip64 + 2)) return std::nullopt;
    Store64(moved.data() + extraStart + *zip64 + slot, localOffset);
    return moved;
  }
  // Strictly less, because an offset of exactly 0xffffffff would read as the marker and so must go
  // into the ZIP64 field too.
  if (localOffset < kMarker32) {
    Store32(moved.data() + kOffsetField, static_cast<std::uint32_t>(localOffset));
    return moved;
  }
  // The offset moves into the ZIP64 field, which is made when there is none.
  if (header->extraLength + 8u + (zip64 ? 0u : kExtraHeader) > 0xffffu) return std::nullopt;
  std::vector<std::uint8_t> value(8);
  Store64(value.data(), localOffset);
  std::size_t insertAt = extraStart + header->extraLength;
  if (zip64) {
    const std::size_t field = extraStart + *zip64;
    // The offset goes right after the sizes, ahead of anything the field holds behind them. The
    // minimum keeps the insertion inside a field shorter than its markers imply. With two sizes
    // and length 16, both bounds are 20 and the length becomes 24.
    insertAt = field + std::min<std::size_t>(slot, kExtraHeader + Le16(moved.data() + field + 2));
    Store16(moved.data() + field + 2, static_cast<std::uint16_t>(Le16(moved.data() + field + 2) + 8));
  } else {
    std::vector<std::uint8_t> fieldHeader(kExtraHeader);
    Store16(fieldHeader.data(), kZip64ExtraId);
    Store16(fieldHeader.data() + 2, 8);
    value.insert(value.begin(), fieldHeader.begin(), fieldHeader.end());
  }
  // Inserting may reallocate moved, so the stores below call data() afresh. Their two fields lie
  // in the fixed header, before the insertion, and keep their positions.
  moved.insert(moved.begin() + static_cast<std::ptrdiff_t>(insertAt), value.begin(), value.end());
  // Grows by 8 when a field was extended, by 12 when one was added with its id and length.
  Store16(moved.data() + kExtraLengthField, static_cast<std::uint16_t>(header->extraLength + value.size()));
  Store32(moved.data() + kOffsetField, kMarker32);
  return moved;
}

bool ArchiveReader::FindRanges(const ArchiveEntry& entry, EntryRanges& ranges, std::string& error) {
  if (entry.centralLength == 0) return error = "no central record to copy", false;
  std::uint64_t dataOffset = 0;
  if (!FindData(entry, dataOffset, error)) return false;
  const std::uint8_t* fixed = window_->Get(entry.localOffset, kLocalHeaderSize);
  const std::optional<LocalHeader> local = fixed ? ParseLocalHeader({fixed, kLocalHeaderSize}) : std::nullopt;
  if (!local) return error = "read error", false;
  const std::uint64_t dataEnd = dataOffset + entry.compressedSize;
  // Subtracting from the file size can't overflow, as adding could; dataEnd is used only once this
  // has passed. In a file of 1000 bytes, data at 900 may take at most 100.
  if (dataOffset > file_->size() || entry.compressedSize > file_->size() - dataOffset) {
    return error = "compressed data runs past the end of the archive", false;
  }
  ranges = {entry.localOffset, dataOffset, dataEnd, entry.centralOffset, entry.centralLength};
  if ((local->flags & kFlagDescriptor) == 0) return true;
  // A failed read here is no error: it only makes the 4-byte sizes the first form tried.
  const std::uint8_t* extra = window_->Get(entry.localOffset + kLocalHeaderSize + local->nameLength, local->extraLength);
  // A local ZIP64 field says the descriptor's sizes take 8 bytes.
  const bool wide = extra != nullptr && FindZip64Field({extra, local->extraLength});
  const std::optional<std::uint64_t> descriptor = DescriptorLength(*window_, dataEnd, entry, wide);
  if (!descriptor) return error = "its data descriptor does not hold the CRC and sizes of its central record", false;
  ranges.end += *descriptor;
  return true;
}

bool ArchiveReader::ReadCentralRecord(const ArchiveEntry& entry, std::vector<std::uint8_t>& record,
                                      std::string& error) {
  if (entry.centralLength == 0) return error = "no central record", false;
  // Made on first use and kept apart from window_, so reading central records doesn't move the
  // window FindRanges works in.
  if (!centralWindow_) centralWindow_ = std::make_unique<ReadWindow>(*file_);
  const std::uint8_t* bytes = centralWindow_->Get(entry.centralOffset, entry.centralLength);
  if (bytes == nullptr) return error = "read error", false;
  record.assign(bytes, bytes + entry.centralLength);
  return true;
}

bool ArchiveReader::ReadArchiveComment(std::vector<std::uint8_t>& comment, std::string& error) {
  comment.assign(layout_ ? layout_->commentLength : 0, 0);
  // An archive without a layout gives an empty comment and succeeds; layout_ is dereferenced only
  // when the comment has a length, which only a layout can give.
  if (comment.empty() || file_->ReadAt(layout_->commentOffset, comment.data(), comment.size())) return true;
  return error = "read error", false;
}

bool CopiedWhole(ArchiveReader& reader, const ArchiveEntry& entry, ArchiveReader& copyReader,
                 const ArchiveEntry& copy) {
  EntryRanges ranges;
  EntryRanges copyRanges;
  std::vector<std::uint8_t> central;
  std::vector<std::uint8_t> copyCentral;
  std::string error;
  if (!reader.FindRanges(entry, ranges, error) || !copyReader.FindRanges(copy, copyRanges, error) ||
      !reader.ReadCentralRecord(entry, central, error) || !copyReader.ReadCentralRecord(copy, copyCentral, error)) {
    return false;
  }
  const std::uint64_t length = ranges.end - ranges.localOffset;
  // A record that can't be relocated yields nullopt, which equals no vector, so the copy counts as
  // different.
  if (length != copyRanges.end - copyRanges.localOffset || RelocatedCentralRecord(central, copy.localOffset) != copyCentral) {
    return false;
  }
  return SameBytes(reader, ranges.localOffset, copyReader, copyRanges.localOffset, length);
}

}  // namespace zipread
