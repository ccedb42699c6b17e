// Reading an existing ZIP archive through libzip: the entry list with the
// metadata this project uses, and the raw (still compressed) bytes of an
// entry. Not thread-safe: one thread reads, workers get the bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct zip;

namespace zipread {

struct ArchiveMapping;

inline constexpr std::uint16_t kMethodStored = 0;
inline constexpr std::uint16_t kMethodDeflated = 8;

enum class EntryKind { kFile, kDirectory, kLink };

struct ArchiveEntry {
  std::uint64_t index = 0;
  std::string name;           // UTF-8: as stored when made on Unix or flagged UTF-8, else converted from CP437
  EntryKind kind = EntryKind::kFile;
  std::uint16_t method = 0;
  std::uint16_t encryption = 0;  // 0: none
  std::uint32_t crc = 0;
  std::uint64_t size = 0;
  std::uint64_t compressedSize = 0;
  std::int64_t mtime = 0;     // seconds since the epoch
  std::uint32_t mtimeNanos = 0;  // from the NTFS field (100 ns steps), else 0
  bool exactTime = false;     // from the NTFS or "UT" field; else DOS time, 2-second steps
  std::uint32_t unixMode = 0; // st_mode bits, 0 when the archive has none
  bool hasOwner = false;      // uid and gid come from a "ux" field
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;
};

// Raw bytes of an entry arrive in pieces; the sink returns false to stop.
using ByteSink = std::function<bool(const std::uint8_t* data, std::size_t length)>;

class ArchiveReader {
 public:
  ~ArchiveReader();
  ArchiveReader(const ArchiveReader&) = delete;
  ArchiveReader& operator=(const ArchiveReader&) = delete;

  // Opens an archive for reading; anything but a regular file is refused
  // ("not a regular file") without waiting on it. With strict, an archive
  // whose central directory and local headers disagree is refused; without it, such an
  // archive opens and inconsistent() is true. nullptr with error set when it
  // can't be opened at all. Throws std::bad_alloc when memory runs short,
  // as ReadRaw does.
  static std::unique_ptr<ArchiveReader> Open(const std::string& hostPath, bool strict, std::string& error);

  bool inconsistent() const { return inconsistent_; }
  const std::vector<ArchiveEntry>& entries() const { return entries_; }

  // Reads the raw bytes of one entry (at most its declared compressed size).
  // False with error set on a read error or when the sink stopped.
  bool ReadRaw(const ArchiveEntry& entry, const ByteSink& sink, std::string& error);
  // Reads the raw bytes of one entry into raw, which is resized to hold them.
  bool ReadAllRaw(const ArchiveEntry& entry, std::vector<std::uint8_t>& raw, std::string& error);

 private:
  ArchiveReader(std::unique_ptr<struct ArchiveMapping> mapping, zip* archive, bool inconsistent);
  void LoadEntries();

  std::unique_ptr<struct ArchiveMapping> mapping_;  // the archive in memory, when small enough
  zip* archive_;
  bool inconsistent_;
  std::vector<ArchiveEntry> entries_;
};

// The name of a compression method ("deflate", "bzip2", ...) for messages.
std::string MethodName(std::uint16_t method);
// The name of an encryption method for messages.
std::string EncryptionName(std::uint16_t encryption);

}  // namespace zipread
