// Walking local headers.
#include "zipread/salvage.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "zipread/zip_records.h"

namespace zipread {

namespace {

constexpr std::size_t kChunk = 256u << 10;
// Descriptor signatures held for data starts ahead of the walk, at most:
// an archive holds one per entry, a file stuffed with look-alikes no more
// memory than this (the entries they would end are then not delimited).
constexpr std::size_t kMaxDescriptors = 1u << 20;

}  // namespace

// Local headers stand before the central directory, so meeting a central or end signature stops
// the search just as the end of the file does. The loop condition leaves at least 4 bytes per
// chunk, so from always advances.
std::optional<std::uint64_t> LocalHeaderScan::FindHeader(std::uint64_t from) {
  while (from + 4 <= file_.size()) {
    std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, file_.size() - from));
    const std::uint8_t* bytes = window_.Get(from, length);
    if (bytes == nullptr) return std::nullopt;
    for (std::size_t i = 0; i + 4 <= length; ++i) {
      if (bytes[i] != 'P' || bytes[i + 1] != 'K') continue;
      std::uint32_t signature = Le32(bytes + i);
      if (signature == kLocalSignature) return from + i;
      if (signature == kCentralSignature || signature == kEndSignature) return std::nullopt;
    }
    // In a full chunk of 262,144 bytes the last position tested is 262,140. The next chunk starts
    // at 262,141, so no position is skipped or tested twice.
    from += length - 3;  // a signature may straddle two chunks
  }
  return std::nullopt;
}

std::optional<ArchiveEntry> LocalHeaderScan::Next() {
  std::optional<std::uint64_t> at = FindHeader(position_);
  if (!at) return std::nullopt;
  // The header is fetched in two steps, since the lengths of the name and the extra field are
  // known only once the fixed part is parsed. The second Get covers the whole record, and fixed is
  // not used after it.
  const std::uint8_t* fixed = window_.Get(*at, kLocalHeaderSize);
  std::optional<LocalHeader> header = fixed ? ParseLocalHeader({fixed, kLocalHeaderSize}) : std::nullopt;
  const std::uint8_t* record = header ? window_.Get(*at, header->HeaderLength()) : nullptr;
  if (record == nullptr) return std::nullopt;  // cut off inside the header
  Bytes name(record + kLocalHeaderSize, header->nameLength);
  ArchiveEntry entry = LocalEntry(*header, name, Bytes(name.data() + name.size(), header->extraLength));
  entry.index = index_++;
  entry.localOffset = *at;
  entry.dataOffset = *at + header->HeaderLength();
  // With this flag the CRC and sizes may follow the data instead of standing in the header. A
  // compressed size that the header does give is taken as it is.
  if ((entry.flags & kFlagDescriptor) != 0 && entry.compressedSize == 0) FindDescriptor(entry);
  // Past the data when its length is known and in the file, else search on right after the header.
  bool known = entry.compressedSize <= file_.size() - entry.dataOffset && entry.compressedSize > 0;
  // When a descriptor follows the data, the next search starts on it and passes over it, as its
  // signature is none of those FindHeader looks for.
  position_ = known ? entry.dataOffset + entry.compressedSize : entry.dataOffset;
  return entry;
}

// Deflate data marks its own end, so inflating it finds the length. For any other method the
// descriptor itself has to be searched for. Either way the length counts only if ReadDescriptor
// finds it repeated there.
void LocalHeaderScan::FindDescriptor(ArchiveEntry& entry) {
  std::optional<std::uint64_t> length =
      entry.method == kMethodDeflated ? DeflateLength(entry.dataOffset) : StoredLength(entry.dataOffset);
  if (!length || !ReadDescriptor(entry.dataOffset + *length, *length, entry)) {
    // Unknown extent: nothing to decode, and a CRC no empty content has.
    entry.compressedSize = 0;
    // Sizes of 0 and 1 also make WhyNotDecodable refuse a stored entry, since its two sizes must
    // agree.
    entry.size = 1;
  }
}

// offset must not lie past the end of the file, or the subtraction below would wrap. The buffer
// holds the longest form: a 4-byte signature, the CRC and two 8-byte sizes. entry is changed only
// when a form matches.
bool LocalHeaderScan::ReadDescriptor(std::uint64_t offset, std::uint64_t compressed, ArchiveEntry& entry) {
  std::uint8_t bytes[24] = {};
  std::size_t available = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof bytes, file_.size() - offset));
  if (!file_.ReadAt(offset, bytes, available)) return false;
  // The signature is optional, so the fields start at byte 4 or at byte 0.
  std::size_t skip = available >= 4 && Le32(bytes) == kDescriptorSignature ? 4 : 0;
  const std::uint8_t* p = bytes + skip;
  if (available >= skip + 12 && Le32(p + 4) == compressed) {
    entry.crc = Le32(p);
    entry.compressedSize = compressed;
    entry.size = Le32(p + 8);
    return true;
  }
  // A compressed length beyond 32 bits can't match the short form above and is found here, with 8
  // bytes for each size.
  if (available >= skip + 20 && Le64(p + 4) == compressed) {
    entry.crc = Le32(p);
    entry.compressedSize = compressed;
    entry.size = Le64(p + 12);
    return true;
  }
  return false;
}

std::optional<std::uint64_t> LocalHeaderScan::DeflateLength(std::uint64_t start) {
  z_stream zs{};
  if (inflateInit2(&zs, -15) != Z_OK) return std::nullopt;
  inflateOut_.resize(kChunk);
  std::uint64_t offset = start;
  std::optional<std::uint64_t> length;
  int status = Z_OK;
  // Read through the window: the data of small entries is read once for
  // them all, not a chunk each.
  while (status == Z_OK && offset < file_.size()) {
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, file_.size() - offset));
    const std::uint8_t* in = window_.Get(offset, n);
    if (in == nullptr) break;
    zs.next_in = const_cast<std::uint8_t*>(in);
    zs.avail_in = static_cast<uInt>(n);
    do {
      zs.next_out = inflateOut_.data();
      zs.avail_out = static_cast<uInt>(inflateOut_.size());
      status = inflate(&zs, Z_NO_FLUSH);
    } while (status == Z_OK && zs.avail_in > 0);
    offset += n - zs.avail_in;
  }
  if (status == Z_STREAM_END) length = offset - start;
  inflateEnd(&zs);
  return length;
}

std::optional<std::uint64_t> LocalHeaderScan::StoredLength(std::uint64_t start) {
  descriptorFor_.erase(descriptorFor_.begin(), descriptorFor_.lower_bound(start));
  searchedTo_ = std::max(searchedTo_, start);
  for (;;) {
    if (auto found = descriptorFor_.find(start); found != descriptorFor_.end()) return found->second - start;
    if (searchedTo_ + 16 > file_.size()) return std::nullopt;
    std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, file_.size() - searchedTo_));
    const std::uint8_t* bytes = window_.Get(searchedTo_, length);
    if (bytes == nullptr) return std::nullopt;
    for (std::size_t i = 0; i + 16 <= length; ++i) {
      if (Le32(bytes + i) != kDescriptorSignature) continue;
      const std::uint64_t at = searchedTo_ + i;
      const std::uint64_t compressed = Le32(bytes + i + 8);
      // Only starts ahead of this one can still be asked for.
      if (compressed <= at && at - compressed >= start && descriptorFor_.size() < kMaxDescriptors) {
        descriptorFor_.emplace(at - compressed, at);
      }
    }
    searchedTo_ += length - 15;  // a descriptor may straddle two chunks
  }
}

}  // namespace zipread
