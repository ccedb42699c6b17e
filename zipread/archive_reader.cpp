// Archive reading on the central directory, or salvaged from local headers.
#include "zipread/archive_reader.h"

#include <algorithm>

#include "zipread/archive_file.h"
#include "zipread/central_directory.h"
#include "zipread/directory_check.h"
#include "zipread/salvage.h"
#include "zipread/zip_records.h"

namespace zipread {

namespace {

// Opens an archive by one of two routes, then walks its entries and hands out their compressed
// bytes. Open settles the route once: an undamaged central directory leaves layout_ set, otherwise
// layout_ stays null and ForEachEntry scans the local headers instead. Reading an entry first
// resolves where its data starts and checks that it ends inside the file. Small ranges are served
// from window_ and larger ones pass through buffer_, both reused from one read to the next.
constexpr std::uint32_t kMarker32 = 0xffffffff;
// 64 KiB; a range of exactly 65536 bytes still goes through the window.
constexpr std::uint64_t kSmallEntry = 64u << 10;

// Walks the whole archive and keeps only the number, so a later ForEachEntry scans again.
std::uint64_t CountLocalHeaders(const ArchiveFile& file) {
  LocalHeaderScan scan(file);
  std::uint64_t count = 0;
  while (scan.Next()) ++count;
  return count;
}

// A local value that isn't a ZIP64 marker and differs from the central one.
bool Differs(std::uint64_t local, std::uint64_t central) { return local != kMarker32 && local != central; }

}  // namespace

// The window holds a reference to *file_, so file_ must be declared, and thereby initialised,
// before window_.
ArchiveReader::ArchiveReader(std::unique_ptr<ArchiveFile> file)
    : file_(std::move(file)), window_(std::make_unique<ReadWindow>(*file_)) {}

ArchiveReader::~ArchiveReader() = default;

std::unique_ptr<ArchiveReader> ArchiveReader::Open(const std::string& hostPath, std::string& error) {
  std::unique_ptr<ArchiveFile> file = ArchiveFile::Open(hostPath, error);
  if (!file) return nullptr;
  std::unique_ptr<ArchiveReader> reader(new ArchiveReader(std::move(file)));
  DirectoryLookup lookup = LocateCentralDirectory(*reader->file_, reader->warnings_);
  if (!lookup.salvageable) return error = lookup.error, nullptr;
  // Holds the reason for salvaging; once a layout is found, the check's verdict replaces the
  // lookup's.
  std::string damage = lookup.error;
  if (lookup.layout) {
    DirectoryFindings findings = CheckDirectory(*reader->file_, *lookup.layout);
    if (!findings.refusal.empty()) return error = findings.refusal, nullptr;
    damage = findings.damage;
    reader->unaccountedBytes_ = findings.unaccountedBytes;
    reader->unreadableEntries_ = findings.unreadableEntries;
  }
  // Relies on the lookup giving an error whenever it is salvageable but has no layout, since the
  // layout is dereferenced here.
  if (damage.empty()) {
    reader->layout_ = std::make_unique<CentralLayout>(*lookup.layout);
    reader->entryCount_ = lookup.layout->entryCount;
    return reader;
  }
  reader->entryCount_ = CountLocalHeaders(*reader->file_);
  if (reader->entryCount_ == 0) {
    error = lookup.error.empty() ? damage : lookup.error;
    return nullptr;
  }
  reader->salvaged_ = true;
  reader->warnings_.push_back(damage + "; entries recovered from their local headers, some may be lost");
  return reader;
}

// A visitor returning false ends the walk early. Each call starts a new cursor or scan, so the
// walk can be repeated.
void ArchiveReader::ForEachEntry(const EntryVisitor& visit) {
  if (layout_) {
    CentralCursor cursor(*file_, *layout_);
    while (std::optional<ArchiveEntry> entry = cursor.Next()) {
      if (!visit(*entry)) return;
    }
    return;
  }
  LocalHeaderScan scan(*file_);
  while (std::optional<ArchiveEntry> entry = scan.Next()) {
    if (!visit(*entry)) return;
  }
}

bool ArchiveReader::FindData(const ArchiveEntry& entry, std::uint64_t& offset, std::string& error) {
  // Zero can stand for "not known" because a local header always precedes the data. A known offset
  // skips the comparison with the local header.
  if (entry.dataOffset != 0) return offset = entry.dataOffset, true;
  const std::uint8_t* fixed = window_->Get(entry.localOffset, kLocalHeaderSize);
  std::optional<LocalHeader> local = fixed ? ParseLocalHeader({fixed, kLocalHeaderSize}) : std::nullopt;
  if (!local) return error = "no local header where the central directory points", false;
  // With a data descriptor the local CRC and sizes may be anything: the
  // central directory's count.
  if ((local->flags & kFlagDescriptor) == 0 &&
      (local->crc != entry.crc || Differs(local->compressedSize, entry.compressedSize) ||
       Differs(local->size, entry.size))) {
    // A local size of 0xffffffff is no disagreement, since it defers to the ZIP64 field; a local
    // 100 against a central 120 is one.
    return error = "the local header disagrees with the central directory", false;
  }
  // The local header's own length counts here, as its extra field may differ in length from the
  // central one.
  offset = entry.localOffset + local->HeaderLength();
  return true;
}

bool ArchiveReader::FindWholeData(const ArchiveEntry& entry, std::uint64_t& offset, std::string& error) {
  if (!FindData(entry, offset, error)) return false;
  // In a file of 1000 bytes with data at 900, a compressed size of 100 passes and 101 fails.
  if (offset > file_->size() || entry.compressedSize > file_->size() - offset) {
    return error = "compressed data runs past the end of the archive", false;
  }
  return true;
}

// The source reads through this reader's file, so the reader must outlive it.
std::optional<RawSource> ArchiveReader::Locate(const ArchiveEntry& entry, std::string& error) {
  std::uint64_t offset = 0;
  if (!FindWholeData(entry, offset, error)) return std::nullopt;
  return RawSource(*file_, offset, entry.compressedSize);
}

// The position counts from the start of the range: with length_ 100, reading 10 bytes at 90 passes
// and 11 fails.
bool RawSource::Read(std::uint64_t at, std::uint8_t* out, std::size_t length) const {
  return at <= length_ && length <= length_ - at && file_->ReadAt(offset_ + at, out, length);
}

bool RawSource::ReadAll(std::vector<std::uint8_t>& buffer, const ByteSink& sink, std::string& error) const {
  // At most 1 MiB is held: a range of 2.5 MiB reaches the sink as 1, 1 and 0.5 MiB. An empty range
  // never calls the sink.
  buffer.resize(static_cast<std::size_t>(std::min<std::uint64_t>(length_, ReadWindow::kCapacity)));
  for (std::uint64_t at = 0; at < length_;) {
    std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(length_ - at, buffer.size()));
    if (!Read(at, buffer.data(), piece)) return error = "read error", false;
    if (!sink(buffer.data(), piece)) return error = "stopped", false;
    at += piece;
  }
  return true;
}

bool ArchiveReader::ReadRaw(const ArchiveEntry& entry, const ByteSink& sink, std::string& error) {
  std::uint64_t offset = 0;
  if (!FindWholeData(entry, offset, error)) return false;
  return ReadRange(offset, entry.compressedSize, sink, error);
}

// The sink gets a pointer into window_ or buffer_, so it must copy what it keeps and not read
// through this reader while it runs.
bool ArchiveReader::ReadRange(std::uint64_t offset, std::uint64_t length, const ByteSink& sink, std::string& error) {
  if (offset > file_->size() || length > file_->size() - offset) return error = "runs past the end of the archive", false;
  // Small ranges come through the window: entries in file order then
  // cost one read per window instead of one each.
  if (length == 0) return true;
  if (length <= kSmallEntry) {
    const std::uint8_t* data = window_->Get(offset, static_cast<std::size_t>(length));
    if (data == nullptr) return error = "read error", false;
    return sink(data, static_cast<std::size_t>(length)) || (error = "stopped", false);
  }
  return RawSource(*file_, offset, length).ReadAll(buffer_, sink, error);
}

bool ArchiveReader::ReadAllRaw(const ArchiveEntry& entry, std::vector<std::uint8_t>& raw, std::string& error) {
  raw.clear();
  // Runs before the bounds check, so the file size caps what a wrong size field can reserve.
  raw.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(entry.compressedSize, file_->size())));
  // On failure raw may hold the pieces read so far.
  return ReadRaw(entry, [&](const std::uint8_t* data, std::size_t length) {
    raw.insert(raw.end(), data, data + length);
    return true;
  }, error);
}

std::string MethodName(std::uint16_t method) {
  switch (method) {
    case 0: return "stored";
    case 1: return "shrink";
    case 2: case 3: case 4: case 5: return "reduce";
    case 6: return "implode";
    case 8: return "deflate";
    case 9: return "deflate64";
    case 10: return "implode (method 10)";
    case 12: return "bzip2";
    case 14: return "LZMA";
    case 18: return "IBM TERSE";
    case 19: return "IBM LZ77";
    case 93: return "zstd";
    case 95: return "xz";
    case 96: return "JPEG";
    case 97: return "WavPack";
    case 98: return "PPMd";
    case 99: return "AES-encrypted";
    // Codes without a case keep their number, so 7 gives "method 7".
    default: return "method " + std::to_string(method);
  }
}

// AES values are the base plus a strength of 1 to 3. Whatever matches no case is called strong
// encryption, so the answer means something only for an encrypted entry.
std::string EncryptionName(std::uint16_t encryption) {
  switch (encryption) {
    case kEncryptionTraditional: return "traditional ZipCrypto encryption";
    case kEncryptionAes + 1: return "AES-128 encryption";
    case kEncryptionAes + 2: return "AES-192 encryption";
    case kEncryptionAes + 3: return "AES-256 encryption";
    default: return "strong encryption";
  }
}

}  // namespace zipread
