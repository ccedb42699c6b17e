// Finding and streaming the central directory.
#include "zipread/central_directory.h"

#include <algorithm>

#include "zipread/zip_records.h"

namespace zipread {

namespace {

// The end record sits in the last 22 bytes plus a comment of up to 64 KiB.
constexpr std::uint64_t kEndSearchLength = kEndRecordSize + 0xffff;
constexpr std::uint32_t kMarker32 = 0xffffffff;

bool HasSignature(const ArchiveFile& file, std::uint64_t offset, std::uint32_t signature) {
  std::uint8_t bytes[4];
  return file.ReadAt(offset, bytes, sizeof bytes) && Le32(bytes) == signature;
}

// Completes an end record at endOffset with its ZIP64 record when it needs
// one; the offset where the archive's directory part ends (the ZIP64 record
// or the end record) comes back in directoryEnd. Without a ZIP64 locator
// before it, the record's own values stand, markers or not.
bool ReadZip64(const ArchiveFile& file, std::uint64_t endOffset, EndRecord& end, std::uint64_t& directoryEnd) {
  directoryEnd = endOffset;
  if (!end.needsZip64) return true;
  std::uint8_t locator[kZip64LocatorSize];
  if (endOffset < kZip64LocatorSize || !file.ReadAt(endOffset - kZip64LocatorSize, locator, sizeof locator)) {
    return true;
  }
  std::optional<std::uint64_t> declared = ParseZip64Locator(locator);
  if (!declared) return true;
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

// True when the first central header at start points at a local header,
// its offset moved by shift: a directory of this archive, not one an end
// record in a comment or in an entry's data made up.
bool PointsAtLocalHeader(const ArchiveFile& file, std::uint64_t start, std::uint64_t shift) {
  std::uint8_t fixed[kCentralHeaderSize];
  if (!file.ReadAt(start, fixed, sizeof fixed)) return false;
  std::optional<CentralHeader> header = ParseCentralHeader(fixed);
  if (!header) return false;
  // A ZIP64 offset is in the extra field: the walk of the directory checks it.
  return header->localOffset == kMarker32 || HasSignature(file, header->localOffset + shift, kLocalSignature);
}

// The layout an end record at endOffset (completed from its ZIP64 record,
// which starts at directoryEnd) describes, when its directory is
// where it can be: right before the end records (bytes before the archive
// then shift every offset), or at its declared offset. An empty directory
// agrees with the file only when no local header starts it.
std::optional<CentralLayout> LayoutFrom(const ArchiveFile& file, std::uint64_t endOffset, const EndRecord& end,
                                        std::uint64_t directoryEnd) {
  if (end.centralSize > directoryEnd) return std::nullopt;
  CentralLayout layout{directoryEnd - end.centralSize, end.centralSize, end.entryCount, 0, directoryEnd,
                       endOffset + kEndRecordSize + end.commentLength, false, endOffset + kEndRecordSize,
                       end.commentLength};
  auto plausible = [&](std::uint64_t start, std::uint64_t shift) {
    if (end.entryCount == 0) return end.centralSize == 0 && !HasSignature(file, 0, kLocalSignature);
    return HasSignature(file, start, kCentralSignature) && PointsAtLocalHeader(file, start, shift);
  };
  if (layout.start >= end.centralOffset && plausible(layout.start, layout.start - end.centralOffset)) {
    layout.shift = layout.start - end.centralOffset;
    return layout;
  }
  if (end.centralOffset + end.centralSize <= directoryEnd && plausible(end.centralOffset, 0)) {
    layout.start = end.centralOffset;
    return layout;
  }
  return std::nullopt;
}

void WarnOfSurroundings(const ArchiveFile& file, CentralLayout& layout, std::vector<std::string>& warnings) {
  if (layout.archiveEnd < file.size()) {
    warnings.push_back(std::to_string(file.size() - layout.archiveEnd) + " bytes after the end of the archive, ignored");
  }
  // A spanning marker is part of the archive whether its offsets count it or not.
  bool marker = HasSignature(file, 0, kDescriptorSignature) || HasSignature(file, 0, kSpanningSignature);
  layout.spanningMarker = marker && (layout.shift == 0 || layout.shift == 4);
  if (layout.shift == 0) return;
  warnings.push_back(layout.spanningMarker ? "a spanning marker at the start, skipped"
                                           : std::to_string(layout.shift) +
                                                 " bytes before the archive (a self-extractor?), skipped");
}

std::string SplitPartText(const EndRecord& end) {
  return "one part of a split archive (part " + std::to_string(end.disk + 1) + " of " +
         std::to_string(end.disk + 1) + "): it holds only some of the entries; its parts must first be joined "
         "into one archive";
}

}  // namespace

DirectoryLookup LocateCentralDirectory(const ArchiveFile& file, std::vector<std::string>& warnings) {
  DirectoryLookup lookup;
  std::uint64_t tailLength = std::min(file.size(), kEndSearchLength + 4096);
  std::vector<std::uint8_t> tail(tailLength);
  std::uint64_t tailStart = file.size() - tailLength;
  if (tailLength < kEndRecordSize || !file.ReadAt(tailStart, tail.data(), tail.size())) {
    lookup.error = "Not a zip archive: too short";
    return lookup;
  }
  std::optional<CentralLayout> reachingEnd;  // the first in the file whose comment ends at the end of the file
  std::optional<CentralLayout> lastAgreeing;  // the last in the file; what follows its comment is tolerated
  std::optional<EndRecord> split;             // the first reaching the end that names a part of a split archive
  for (std::size_t at = tail.size() - kEndRecordSize + 1; at-- > 0;) {
    std::optional<EndRecord> end = ParseEndRecord(std::span(tail).subspan(at));
    if (!end) continue;
    std::uint64_t endOffset = tailStart + at;
    std::uint64_t archiveEnd = endOffset + kEndRecordSize + end->commentLength;
    std::uint64_t directoryEnd = 0;
    if (archiveEnd > file.size() || !ReadZip64(file, endOffset, *end, directoryEnd)) continue;
    if (end->Split()) {
      if (archiveEnd == file.size()) split = end, reachingEnd.reset();
      continue;
    }
    std::optional<CentralLayout> layout = LayoutFrom(file, endOffset, *end, directoryEnd);
    if (!layout) continue;
    if (archiveEnd == file.size()) reachingEnd = layout, split.reset();
    if (!lastAgreeing) lastAgreeing = layout;
  }
  if (split) {
    lookup.error = SplitPartText(*split);
    lookup.salvageable = false;
    return lookup;
  }
  lookup.layout = reachingEnd ? reachingEnd : lastAgreeing;
  if (!lookup.layout) {
    lookup.error = "Not a zip archive: no end of central directory found";
    return lookup;
  }
  WarnOfSurroundings(file, *lookup.layout, warnings);
  return lookup;
}

CentralCursor::CentralCursor(const ArchiveFile& file, const CentralLayout& layout)
    : window_(file), layout_(layout), position_(layout.start) {}

std::optional<ArchiveEntry> CentralCursor::Next(std::string* storedName) {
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
  if (storedName != nullptr) storedName->assign(name.begin(), name.end());
  ArchiveEntry entry = CentralEntry(*header, name, extra);
  entry.index = index_++;
  entry.localOffset += layout_.shift;
  entry.centralOffset = position_;
  entry.centralLength = static_cast<std::uint32_t>(header->RecordLength());
  position_ += header->RecordLength();
  return entry;
}

}  // namespace zipread
