// Reading an existing ZIP archive: the entries with the metadata this
// project uses, streamed one at a time (never all held at once), and the
// raw (still compressed) bytes of an entry. The central directory is used
// where it is sound; an archive without one, or with a damaged one, is
// salvaged from its local headers. Not thread-safe: one thread reads,
// workers get the bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zipread/extra_fields.h"

namespace zipread {

class ArchiveFile;
class ReadWindow;
struct CentralLayout;

inline constexpr std::uint16_t kMethodStored = 0;
inline constexpr std::uint16_t kMethodDeflated = 8;

inline constexpr std::uint16_t kEncryptionTraditional = 1;
inline constexpr std::uint16_t kEncryptionAes = 0x0100;  // + 1, 2, 3 for 128, 192, 256 bits
inline constexpr std::uint16_t kEncryptionStrong = 0xffff;

enum class EntryKind { kFile, kDirectory, kLink };

struct ArchiveEntry {
  std::uint64_t index = 0;    // its place in the archive's order, from 0
  std::string name;           // as stored when made on Unix (valid UTF-8) or flagged UTF-8, else converted from CP437
  EntryKind kind = EntryKind::kFile;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint16_t encryption = 0;  // 0: none
  std::uint32_t crc = 0;
  std::uint64_t size = 0;
  std::uint64_t compressedSize = 0;
  std::int64_t mtime = 0;     // seconds since the epoch
  std::uint32_t mtimeNanos = 0;
  bool exactTime = false;     // from an extended-time or NTFS field; else DOS time, 2-second steps
  bool hasNtfsTimes = false;  // an NTFS field gave the access and creation times too
  ExactTime accessed;
  ExactTime created;
  std::uint32_t unixMode = 0; // st_mode bits, 0 when the archive has none
  bool hasOwner = false;      // uid and gid from a Unix owner field
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;
  std::uint64_t localOffset = 0;  // its local header
  std::uint64_t dataOffset = 0;   // its data when known already (salvaged entries), else 0
  // From the central record (0 for salvaged entries): where it was made
  // (the high byte names the host), its attributes (the low byte DOS's),
  // and where in the file the record itself lies, so it can be copied whole.
  std::uint16_t madeBy = 0;
  std::uint32_t externalAttributes = 0;
  std::uint64_t centralOffset = 0;
  std::uint32_t centralLength = 0;
  // Where its independent pieces start, as its piece table says; a hint
  // only, checked against the data before it is used (entry_decoder.h).
  std::vector<PieceStart> pieces;
};

// Where the bytes of one entry lie in the archive file: the local record
// and the data with its data descriptor, one range, and the central record.
struct EntryRanges {
  std::uint64_t localOffset = 0;
  std::uint64_t dataOffset = 0;
  std::uint64_t end = 0;  // past the data and its descriptor, if it has one
  std::uint64_t centralOffset = 0;
  std::uint32_t centralLength = 0;
};

// Raw bytes of an entry arrive in pieces; the sink returns false to stop.
using ByteSink = std::function<bool(const std::uint8_t* data, std::size_t length)>;
// Sees one entry; returns false to stop the walk.
using EntryVisitor = std::function<bool(const ArchiveEntry& entry)>;

// Where the raw bytes of one entry lie in the archive, found by the reading
// thread and then read by any thread at once (positioned reads): the
// workers decode large entries through it. Valid while the reader that made it lives.
class RawSource {
 public:
  RawSource(const ArchiveFile& file, std::uint64_t offset, std::uint64_t length)
      : file_(&file), offset_(offset), length_(length) {}
  std::uint64_t length() const { return length_; }
  // Reads exactly length bytes at an offset from the start of the data.
  bool Read(std::uint64_t at, std::uint8_t* out, std::size_t length) const;
  // Hands the bytes, in pieces of buffer's size, to sink. False with error
  // set on a read error or when the sink stopped.
  bool ReadAll(std::vector<std::uint8_t>& buffer, const ByteSink& sink, std::string& error) const;

 private:
  const ArchiveFile* file_;
  std::uint64_t offset_;
  std::uint64_t length_;
};

class ArchiveReader {
 public:
  ~ArchiveReader();
  ArchiveReader(const ArchiveReader&) = delete;
  ArchiveReader& operator=(const ArchiveReader&) = delete;

  // Opens an archive and checks its central directory from end to end
  // against the local headers. nullptr with error set when it isn't a
  // regular file (refused without waiting on it), holds no entry that can
  // be found at all, is one part of a split archive, or holds entries that
  // share bytes or whose local headers name other files. Memory running
  // short throws std::bad_alloc, here and in every other call.
  static std::unique_ptr<ArchiveReader> Open(const std::string& hostPath, std::string& error);

  // True when the entries come from the local headers because the central
  // directory is missing or damaged: entries may be lost.
  bool salvaged() const { return salvaged_; }
  // Oddities read past: bytes before or after the archive, a damaged directory.
  const std::vector<std::string>& warnings() const { return warnings_; }
  std::uint64_t entryCount() const { return entryCount_; }
  // Bytes of the file that no entry, directory record, end record or
  // comment holds (bytes before the archive, gaps between entries, bytes
  // after it), and entries whose local header is not where the directory
  // points or whose data runs past the end of the file: what rewriting the archive from its entries would lose. Both 0
  // for a salvaged archive, whose losses can't be counted.
  std::uint64_t unaccountedBytes() const { return unaccountedBytes_; }
  std::uint64_t unreadableEntries() const { return unreadableEntries_; }

  // Walks the entries in archive order; any number of walks may be made.
  void ForEachEntry(const EntryVisitor& visit);

  // Reads the raw bytes of one entry (at most its declared compressed size).
  // False with error set on a read error or when the sink stopped.
  bool ReadRaw(const ArchiveEntry& entry, const ByteSink& sink, std::string& error);
  // Where the raw bytes of one entry are, for reading on other threads;
  // nullopt with error set when its local header can't be found or its
  // data runs past the end of the archive. The reading thread only.
  std::optional<RawSource> Locate(const ArchiveEntry& entry, std::string& error);
  // Reads the raw bytes of one entry into raw, which is resized to hold them.
  bool ReadAllRaw(const ArchiveEntry& entry, std::vector<std::uint8_t>& raw, std::string& error);

  // Where an entry read from the central directory lies, its data
  // descriptor found by the values it must hold. False with error set when
  // its records can't be delimited (entry_ranges.cpp).
  bool FindRanges(const ArchiveEntry& entry, EntryRanges& ranges, std::string& error);
  // Reads length bytes of the file from offset, in pieces.
  bool ReadRange(std::uint64_t offset, std::uint64_t length, const ByteSink& sink, std::string& error);
  // The entry's central record as stored, through a window of its own, so
  // that records and data read in turn don't take each other's place.
  bool ReadCentralRecord(const ArchiveEntry& entry, std::vector<std::uint8_t>& record, std::string& error);
  // The archive's comment, as stored after the end record (none when salvaged).
  bool ReadArchiveComment(std::vector<std::uint8_t>& comment, std::string& error);

 private:
  explicit ArchiveReader(std::unique_ptr<ArchiveFile> file);
  // Where the entry's data starts, from its local header.
  bool FindData(const ArchiveEntry& entry, std::uint64_t& offset, std::string& error);
  // The same, and all of the data within the archive.
  bool FindWholeData(const ArchiveEntry& entry, std::uint64_t& offset, std::string& error);

  std::unique_ptr<ArchiveFile> file_;
  std::unique_ptr<ReadWindow> window_;     // for local headers and small entries
  std::unique_ptr<ReadWindow> centralWindow_;  // for central records read one by one, made when first needed
  std::unique_ptr<CentralLayout> layout_;  // null when salvaged
  bool salvaged_ = false;
  std::vector<std::string> warnings_;
  std::uint64_t entryCount_ = 0;
  std::uint64_t unaccountedBytes_ = 0;
  std::uint64_t unreadableEntries_ = 0;
  std::vector<std::uint8_t> buffer_;
};

// The name of a compression method ("deflate", "bzip2", ...) for messages.
std::string MethodName(std::uint16_t method);
// The name of an encryption method for messages.
std::string EncryptionName(std::uint16_t encryption);

}  // namespace zipread
