// Checking the central directory against the local headers in one walk.
#include "zipread/directory_check.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "zipread/zip_records.h"

namespace zipread {

namespace {

// Local headers lie far apart in archives of large files: a small window
// reads each without reading the data around it.
constexpr std::size_t kLocalWindow = 64u << 10;

// The bytes of the archive one entry, or one of the directory's parts, holds.
struct Extent {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint64_t index = 0;  // the entry's place in the directory; unused for the directory's parts
  bool entry = true;
  bool descriptor = false;  // a data descriptor of up to 24 bytes follows
};

// A data descriptor's possible lengths: with or without its signature,
// 32-bit or 64-bit sizes.
bool IsDescriptorLength(std::uint64_t gap) { return gap == 12 || gap == 16 || gap == 20 || gap == 24; }

std::string OverlapText(const Extent& earlier, const Extent& later) {
  if (!earlier.entry || !later.entry) {
    return "the data of entry " + std::to_string((earlier.entry ? earlier : later).index + 1) +
           " runs into the central directory";
  }
  return "entries " + std::to_string(earlier.index + 1) + " and " + std::to_string(later.index + 1) +
         " share bytes of the archive (a zip bomb?)";
}

// Takes extents in order of their start, finding overlaps and adding up
// the bytes they hold; the gap after an entry with a data descriptor is
// the descriptor's when its length fits one.
class Sweep {
 public:
  bool Add(const Extent& extent, std::string& refusal) {
    if (previous_ && extent.start < previous_->end) return refusal = OverlapText(*previous_, extent), false;
    if (previous_ && previous_->descriptor && IsDescriptorLength(extent.start - previous_->end)) {
      covered_ += extent.start - previous_->end;
    }
    covered_ += extent.end - extent.start;
    previous_ = extent;
    return true;
  }
  std::uint64_t covered() const { return covered_; }

 private:
  std::optional<Extent> previous_;
  std::uint64_t covered_ = 0;
};

// The parts of the file outside the entries, in order of their start.
std::vector<Extent> DirectoryParts(const CentralLayout& layout) {
  std::vector<Extent> parts;
  if (layout.spanningMarker) parts.push_back({0, 4, 0, false, false});
  parts.push_back({layout.start, layout.start + layout.size, 0, false, false});
  if (layout.recordsStart > layout.start + layout.size) parts.push_back({layout.recordsStart, layout.archiveEnd, 0, false, false});
  else parts.back().end = layout.archiveEnd;
  std::sort(parts.begin(), parts.end(), [](const Extent& a, const Extent& b) { return a.start < b.start; });
  return parts;
}

class DirectoryWalk {
 public:
  DirectoryWalk(const ArchiveFile& file, const CentralLayout& layout) : file_(file), layout_(layout) {}

  DirectoryFindings Run() {
    // Most writers list entries in file order: the sweep then runs as the
    // walk goes, holding nothing. Otherwise the extents are gathered and
    // sorted, then swept.
    if (!Walk(false) && findings_.damage.empty() && findings_.refusal.empty()) {
      findings_ = {};
      Walk(true);
    }
    return findings_;
  }

 private:
  // False when an entry starts before the one before it and the extents
  // are not being gathered (or when the walk found damage or a refusal).
  bool Walk(bool gather) {
    ReadWindow locals(file_, kLocalWindow);
    CentralCursor cursor(file_, layout_);
    std::vector<Extent> gathered;
    std::vector<Extent> parts = DirectoryParts(layout_);
    std::size_t nextPart = 0;
    Sweep sweep;
    std::uint64_t count = 0;
    std::uint64_t lastStart = 0;
    std::string storedName;
    while (std::optional<ArchiveEntry> entry = cursor.Next(&storedName)) {
      ++count;
      std::optional<Extent> extent = LocalExtent(locals, *entry, storedName);
      if (!findings_.refusal.empty()) return false;
      if (!extent) continue;
      if (gather) {
        gathered.push_back(*extent);
        continue;
      }
      if (extent->start < lastStart) return false;
      lastStart = extent->start;
      for (; nextPart < parts.size() && parts[nextPart].start <= extent->start; ++nextPart) {
        if (!sweep.Add(parts[nextPart], findings_.refusal)) return false;
      }
      if (!sweep.Add(*extent, findings_.refusal)) return false;
    }
    if (cursor.damaged()) {
      findings_.damage = "the central directory is damaged after " + std::to_string(count) + " entries";
      return false;
    }
    if (count != layout_.entryCount) {
      findings_.damage = "the central directory holds " + std::to_string(count) + " entries, its end record says " +
                         std::to_string(layout_.entryCount);
      return false;
    }
    if (gather) {
      gathered.insert(gathered.end(), parts.begin() + static_cast<std::ptrdiff_t>(nextPart), parts.end());
      nextPart = parts.size();
      std::stable_sort(gathered.begin(), gathered.end(), [](const Extent& a, const Extent& b) { return a.start < b.start; });
      for (const Extent& extent : gathered) {
        if (!sweep.Add(extent, findings_.refusal)) return false;
      }
    }
    for (; nextPart < parts.size(); ++nextPart) {
      if (!sweep.Add(parts[nextPart], findings_.refusal)) return false;
    }
    findings_.unaccountedBytes = file_.size() - std::min(file_.size(), sweep.covered());
    return true;
  }

  // The bytes the entry holds, from its local header to the end of its
  // data; nullopt when no local header is where its record points.
  std::optional<Extent> LocalExtent(ReadWindow& locals, const ArchiveEntry& entry, const std::string& storedName) {
    const std::uint8_t* fixed = locals.Get(entry.localOffset, kLocalHeaderSize);
    std::optional<LocalHeader> header = fixed ? ParseLocalHeader({fixed, kLocalHeaderSize}) : std::nullopt;
    const std::uint8_t* record = header ? locals.Get(entry.localOffset, kLocalHeaderSize + header->nameLength) : nullptr;
    if (record == nullptr) {
      ++findings_.unreadableEntries;
      return std::nullopt;
    }
    const std::string localName(reinterpret_cast<const char*>(record) + kLocalHeaderSize, header->nameLength);
    if (localName != storedName) {
      findings_.refusal = "the local header of entry " + std::to_string(entry.index + 1) +
                          " names another file than the central directory";
      return std::nullopt;
    }
    const std::uint64_t dataStart = entry.localOffset + header->HeaderLength();
    // Data past the end of the file is that entry's own damage, refused
    // when it is read; its header still takes its place.
    if (dataStart > file_.size() || entry.compressedSize > file_.size() - dataStart) {
      ++findings_.unreadableEntries;
      return Extent{entry.localOffset, std::min(dataStart, file_.size()), entry.index, true, false};
    }
    return Extent{entry.localOffset, dataStart + entry.compressedSize, entry.index, true,
                  (header->flags & kFlagDescriptor) != 0};
  }

  const ArchiveFile& file_;
  const CentralLayout& layout_;
  DirectoryFindings findings_;
};

}  // namespace

DirectoryFindings CheckDirectory(const ArchiveFile& file, const CentralLayout& layout) {
  return DirectoryWalk(file, layout).Run();
}

}  // namespace zipread
