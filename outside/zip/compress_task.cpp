// File reading and deflating for the archiver's worker threads. Each thread
// keeps its own compressor state across tasks.
#include "outside/zip/compress_task.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "host/crc32.h"
#include "host/fd_io.h"
#include "host/file_status.h"
#include "host/unique_fd.h"
#include "outside/zip/memory_short.h"
#include "outside/zip/per_thread.h"
#include "outside/zip/source_open.h"
#include "outside/zip/whole_deflate.h"
#include "host/unkept_metadata.h"
#include "zipread/extra_fields.h"

namespace zipio {

namespace {

constexpr std::uint64_t kDictionarySize = 32 * 1024;

// The text of a system error; memory running short is thrown instead.
std::string ErrorText(int error) {
  ThrowWhenMemoryShort(error);
  return std::strerror(error);
}

// Empty when the open file is still the one the walk saw; else why not.
std::string CheckUnchanged(int fd, const SourceFile& file) {
  const std::optional<host::FileStamp> stamp = host::StampOf(fd);
  if (!stamp) return ErrorText(errno);
  const host::FileStamp walked{host::FileKind::kRegular, file.size,
                               {file.mtime, static_cast<std::uint32_t>(file.mtimeNanos)}};
  return *stamp == walked ? "" : "changed while being added";
}

// Reads exactly length bytes at offset; false on a short read or an error.
bool ReadExactlyAt(int fd, std::uint8_t* into, std::uint64_t length, std::uint64_t offset, std::string& error) {
  while (length > 0) {
    const std::ptrdiff_t n = host::ReadAt(fd, reinterpret_cast<char*>(into), length, offset);
    if (n < 0) return error = ErrorText(errno), false;
    if (n == 0) return error = "changed while being added", false;
    into += n;
    length -= static_cast<std::uint64_t>(n);
    offset += static_cast<std::uint64_t>(n);
  }
  return true;
}

// Each made when the thread first needs it: a tree of small files never
// needs the stream, a single large file never the whole-file compressor.
struct ThreadCompressors {
  int wholeLevel = -1;
  std::unique_ptr<WholeDeflater> whole;
  int streamLevel = -1;
  z_stream stream{};
  std::unique_ptr<WholeDeflater> probe;

  ~ThreadCompressors() { ReleaseStream(); }
  void ReleaseStream() {
    if (streamLevel >= 0) deflateEnd(&stream);
    streamLevel = -1;
  }
  // Both fail only for want of memory.
  WholeDeflater& Whole(int wanted) {
    if (wholeLevel == wanted) return *whole;
    whole.reset();
    wholeLevel = -1;
    whole = std::make_unique<WholeDeflater>(wanted);
    wholeLevel = wanted;
    return *whole;
  }
  // The fastest level: whether a chunk shrinks at all, not how far.
  WholeDeflater& Probe() {
    if (!probe) probe = std::make_unique<WholeDeflater>(1);
    return *probe;
  }
  z_stream& Stream(int wanted) {
    if (streamLevel == wanted) return stream;
    ReleaseStream();
    stream = z_stream{};
    if (deflateInit2(&stream, wanted, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::bad_alloc();
    streamLevel = wanted;
    return stream;
  }
};

ThreadCompressors& Compressors() {
  static PerThread<ThreadCompressors> perThread;
  return perThread.Get();
}

// Opens the file and reads [start, start + length) into the piece's data;
// the read from the start also looks at the file's extended attributes.
bool ReadRange(const SourceFile& file, std::uint64_t start, std::uint64_t length, std::vector<std::uint8_t>& out,
               CompressedPiece& piece) {
  std::string& error = piece.error;
  const host::UniqueFd handle(OpenSourceFile(file.hostPath));
  if (!handle.valid()) return error = ErrorText(errno), false;
  if (error = CheckUnchanged(handle.get(), file); !error.empty()) return false;
  if (start == 0) piece.unkept = host::AttributeKinds(handle.get());
  out.resize(length);
  if (!ReadExactlyAt(handle.get(), out.data(), length, start, error)) return false;
  if (start + length == file.size) {
    char extra;
    if (host::ReadAt(handle.get(), &extra, 1, file.size) != 0) return error = "changed while being added", false;
  }
  error = CheckUnchanged(handle.get(), file);
  return error.empty();
}

}  // namespace

CompressedPiece CompressWholeFile(const SourceFile& file, int level) {
  CompressedPiece piece;
  std::vector<std::uint8_t> raw;
  if (!ReadRange(file, 0, file.size, raw, piece)) return piece;
  piece.rawSize = raw.size();
  piece.crc = host::Crc32(0, raw.data(), raw.size());
  if (level > 0 && !raw.empty()) {
    WholeDeflater& compressor = Compressors().Whole(level);
    std::vector<std::uint8_t> out(compressor.Bound(raw.size()));
    std::size_t made = compressor.Deflate(raw.data(), raw.size(), out.data(), out.size());
    if (made > 0 && made < raw.size()) {
      // Exactly as long as the output: the piece may wait a while for the
      // writer among thousands of others.
      piece.data.assign(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(made));
      return piece;
    }
  }
  piece.stored = true;
  piece.data = std::move(raw);
  return piece;
}

std::uint64_t PieceSpan(std::uint64_t fileSize) {
  // A piece starts with no dictionary, which costs a little compression:
  // 4 chunks a piece keep that within 0.1% on text, and still leave a large
  // file enough pieces for every processor.
  std::uint64_t span = 4 * kChunkSize;
  while ((fileSize + span - 1) / span > zipread::kMaxPieces) span *= 2;
  return span;
}

namespace {

// The rule for data that does not shrink, judged chunk by chunk: a chunk
// is kept as it is (in stored blocks of the deflate stream) when deflating
// its first kProbeBytes at the fastest level saves less than 1/1024 of
// them, and is not deflated
// in vain. Random data and files already compressed then cost little more
// than a copy, and a compressible part of such a file is still deflated.
// The price is a chunk whose start does not shrink but whose rest would: it
// is stored. The judgement depends on the bytes alone, never on the threads.
constexpr std::size_t kProbeBytes = 32u << 10;

bool StartDoesNotShrink(const std::uint8_t* data, std::size_t length) {
  length = std::min(length, kProbeBytes);
  std::vector<std::uint8_t> out(length);  // no room for more: more is no saving either
  const std::size_t made = Compressors().Probe().Deflate(data, length, out.data(), out.size());
  return made == 0 || made > length - length / 1024;
}

// Deflate's stored blocks of at most 65,535 bytes: a header byte (the
// chunk starts on a byte boundary, as the one before it ended), the length
// and its complement. A chunk but the last ends with an empty block, as a
// deflated one does, so a piece ends alike whatever its chunks were.
std::vector<std::uint8_t> StoredBlocks(const std::uint8_t* data, std::size_t length, bool last) {
  constexpr std::size_t kMaxBlock = 65535;
  std::vector<std::uint8_t> out;
  out.reserve(length + (length / kMaxBlock + 2) * 5);
  auto block = [&](const std::uint8_t* from, std::size_t size, bool final) {
    out.push_back(final ? 1 : 0);
    const std::uint16_t size16 = static_cast<std::uint16_t>(size);
    for (std::uint16_t value : {size16, static_cast<std::uint16_t>(~size16)}) {
      out.push_back(static_cast<std::uint8_t>(value));
      out.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    out.insert(out.end(), from, from + size);
  };
  for (std::size_t at = 0; at < length; at += kMaxBlock) {
    const std::size_t size = std::min(kMaxBlock, length - at);
    block(data + at, size, last && at + size == length);
  }
  if (!last) block(data, 0, false);
  return out;
}

// Deflates raw[dictionary, end) with what comes before it as dictionary.
CompressedPiece DeflatedChunk(const std::vector<std::uint8_t>& raw, std::uint64_t dictionary, bool last, int level,
                              CompressedPiece piece) {
  const std::uint8_t* data = raw.data() + dictionary;
  const std::uint64_t length = raw.size() - dictionary;
  z_stream& zs = Compressors().Stream(level);
  if (deflateReset(&zs) != Z_OK) return piece.error = "deflate failed", piece;
  if (dictionary > 0) deflateSetDictionary(&zs, raw.data(), static_cast<uInt>(dictionary));
  piece.data.resize(deflateBound(&zs, length) + 64);
  zs.next_in = const_cast<std::uint8_t*>(data);
  zs.avail_in = static_cast<uInt>(length);
  std::size_t produced = 0;
  int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
  for (;;) {
    zs.next_out = piece.data.data() + produced;
    zs.avail_out = static_cast<uInt>(piece.data.size() - produced);
    int status = deflate(&zs, flush);
    produced = piece.data.size() - zs.avail_out;
    if (status == Z_STREAM_END || (!last && zs.avail_in == 0 && zs.avail_out > 0)) break;
    if (status != Z_OK && status != Z_BUF_ERROR) return piece.error = "deflate failed", piece;
    if (zs.avail_out == 0) piece.data.resize(piece.data.size() * 2);
  }
  piece.data.resize(produced);
  return piece;
}

}  // namespace

CompressedPiece CompressChunk(const SourceFile& file, std::uint64_t offset, std::uint64_t length, bool last,
                              int level) {
  CompressedPiece piece;
  const bool startsPiece = offset % PieceSpan(file.size) == 0;
  const std::uint64_t dictionary = level == 0 || startsPiece ? 0 : std::min(offset, kDictionarySize);
  std::vector<std::uint8_t> raw;
  if (!ReadRange(file, offset - dictionary, dictionary + length, raw, piece)) return piece;
  const std::uint8_t* data = raw.data() + dictionary;
  piece.rawSize = length;
  piece.crc = host::Crc32(0, data, length);
  if (level == 0) {
    piece.stored = true;
    piece.data.assign(data, data + length);
    return piece;
  }
  if (StartDoesNotShrink(data, length)) {
    piece.keptAsIs = true;
    piece.data = StoredBlocks(data, length, last);
    return piece;
  }
  return DeflatedChunk(raw, dictionary, last, level, std::move(piece));
}

}  // namespace zipio
