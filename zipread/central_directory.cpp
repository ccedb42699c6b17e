// Finding and streaming the central directory.
#include "zipread/central_directory.h"

#include <algorithm>

#include "zipread/zip_records.h"

namespace zipread {

namespace {

// The end record sits in the last 22 bytes plus a comment of up to 64 KiB.
constexpr std::uint64_t kEndSearchLength = kEndRecordSize + 0xffff;

bool HasSignature(const ArchiveFile& file, std::uint64_t offset, std::uint32_t signature) {
  std::uint8_t bytes[4];
  return file.ReadAt(offset, bytes, sizeof bytes) && Le32(bytes) == signature;
}

// Completes an end record at endOffset with its ZIP64 record when it needs
// one; the offset where the archive's directory part ends (the ZIP64 record
// or the end record) comes back in directoryEnd.
bool ReadZip64(const ArchiveFile& file, std::uint64_t endOffset, EndRecord& end, std::uint64_t& directoryEnd) {
  directoryEnd = endOffset;
  if (!end.needsZip64) return true;
  std::uint8_t locator[kZip64LocatorSize];
  if (endOffset < kZip64LocatorSize || !file.ReadAt(endOffset - kZip64LocatorSize, locator, sizeof locator)) {
    return false;
  }
  std::optional<std::uint64_t> declared = ParseZip64Locator(locator);
  if (!declared) return false;
  // Where the record must be when nothing was put before the archive; else where it says.
  std::uint64_t expected = endOffset - kZip64LocatorSize - std::min<std::uint64_t>(endOffset - kZip64LocatorSize, kZip64EndSize);
  for (std::uint64_t at : {expected, *declared}) {
    std::uint8_t record[kZip64EndSize];
    if (file.ReadAt(at, record, sizeof record) && ParseZip64End(record, end)) {
      directoryEnd = at;
      return true;
    }
  }
  return false;
}

// The layout an end record at endOffset describes, when its directory is
// where it can be: right before the end records (bytes before the archive
// then shift every offset), or at its declared offset.
std::optional<CentralLayout> LayoutFrom(const ArchiveFile& file, std::uint64_t endOffset, EndRecord end) {
  std::uint64_t directoryEnd = 0;
  if (!ReadZip64(file, endOffset, end, directoryEnd) || end.centralSize > directoryEnd) return std::nullopt;
  CentralLayout layout{directoryEnd - end.centralSize, end.centralSize, end.entryCount, 0};
  auto plausible = [&](std::uint64_t start) {
    return end.entryCount == 0 ? end.centralSize == 0 : HasSignature(file, start, kCentralSignature);
  };
  if (layout.start >= end.centralOffset && plausible(layout.start)) {
    layout.shift = layout.start - end.centralOffset;
    return layout;
  }
  if (end.centralOffset + end.centralSize <= directoryEnd && plausible(end.centralOffset)) {
    layout.start = end.centralOffset;
    return layout;
  }
  return std::nullopt;
}

}  // namespace

std::optional<CentralLayout> LocateCentralDirectory(const ArchiveFile& file, std::vector<std::string>& warnings,
                                                    std::string& error) {
  std::uint64_t tailLength = std::min(file.size(), kEndSearchLength + 4096);
  std::vector<std::uint8_t> tail(tailLength);
  std::uint64_t tailStart = file.size() - tailLength;
  if (tailLength < kEndRecordSize || !file.ReadAt(tailStart, tail.data(), tail.size())) {
    error = "Not a zip archive: too short";
    return std::nullopt;
  }
  // The last end record whose directory checks out; what follows it beyond
  // its comment is tolerated (a newline added by a transfer, say).
  for (std::size_t at = tail.size() - kEndRecordSize + 1; at-- > 0;) {
    std::optional<EndRecord> end = ParseEndRecord(std::span(tail).subspan(at));
    if (!end) continue;
    std::uint64_t endOffset = tailStart + at;
    std::uint64_t archiveEnd = endOffset + kEndRecordSize + end->commentLength;
    if (archiveEnd > file.size()) continue;
    std::optional<CentralLayout> layout = LayoutFrom(file, endOffset, *end);
    if (!layout) continue;
    layout->commentOffset = endOffset + kEndRecordSize;
    layout->commentLength = end->commentLength;
    if (archiveEnd < file.size()) {
      warnings.push_back(std::to_string(file.size() - archiveEnd) + " bytes after the end of the archive, ignored");
    }
    if (layout->shift > 0) {
      bool marker = HasSignature(file, 0, kDescriptorSignature) || HasSignature(file, 0, kSpanningSignature);
      warnings.push_back(marker && layout->shift == 4 ? "a spanning marker at the start, skipped"
                                                      : std::to_string(layout->shift) +
                                                            " bytes before the archive (a self-extractor?), skipped");
    }
    return layout;
  }
  error = "Not a zip archive: no end of central directory found";
  return std::nullopt;
}

CentralCursor::CentralCursor(const ArchiveFile& file, const CentralLayout& layout)
    : window_(file), layout_(layout), position_(layout.start) {}

std::optional<ArchiveEntry> CentralCursor::Next() {
  std::uint64_t end = layout_.start + layout_.size;
  if (damaged_ || position_ >= end) return std::nullopt;
  const std::uint8_t* fixed = position_ + kCentralHeaderSize <= end ? window_.Get(position_, kCentralHeaderSize) : nullptr;
  std::optional<CentralHeader> header = fixed ? ParseCentralHeader({fixed, kCentralHeaderSize}) : std::nullopt;
  const std::uint8_t* record = header && position_ + header->RecordLength() <= end
                                   ? window_.Get(position_, header->RecordLength())
                                   : nullptr;
  if (record == nullptr) {
    damaged_ = true;
    return std::nullopt;
  }
  Bytes name(record + kCentralHeaderSize, header->nameLength);
  Bytes extra(name.data() + name.size(), header->extraLength);
  ArchiveEntry entry = CentralEntry(*header, name, extra);
  entry.index = index_++;
  entry.localOffset += layout_.shift;
  entry.centralOffset = position_;
  entry.centralLength = static_cast<std::uint32_t>(header->RecordLength());
  position_ += header->RecordLength();
  return entry;
}

}  // namespace zipread
