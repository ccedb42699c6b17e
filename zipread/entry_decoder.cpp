// Inflate (the host's fastest in memory, zlib streaming) with size and CRC
// checks.
#include "zipread/entry_decoder.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

#include "host/crc32.h"
#include "host/raw_inflate.h"
#include "host/zlib_raw_stream.h"

namespace zipread {

namespace {

// Deflate can't expand data more than about 1032 times.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

bool CheckCrc(const ArchiveEntry& entry, std::uint32_t crc, std::string& error) {
  if (crc == entry.crc) return true;
  error = "CRC error";
  return false;
}

}  // namespace

// The checks run in order and the first that fails gives the reason. The decoders below repeat
// none of the method checks: they take whatever is not stored for deflate, so an entry must pass
// here first.
std::string WhyNotDecodable(const ArchiveEntry& entry) {
  if (entry.encryption != 0) return EncryptionName(entry.encryption) + " is not supported";
  if (entry.method != kMethodStored && entry.method != kMethodDeflated) {
    return MethodName(entry.method) + " compression is not supported";
  }
  if (entry.method == kMethodStored && entry.size != entry.compressedSize) return "sizes disagree";
  // Dividing the size avoids the overflow that multiplying the compressed size could cause, and
  // the + 1 leaves room for rounding. With 10 compressed bytes, a size of 12,383 passes (12,383 /
  // 1032 is 11) and 12,384 is refused.
  if (entry.method == kMethodDeflated && entry.size / kMaxDeflateRatio > entry.compressedSize + 1) {
    return "declared size impossible for its compressed size";
  }
  return "";
}

bool DecodeInMemory(const ArchiveEntry& entry, const std::vector<std::uint8_t>& raw, std::vector<std::uint8_t>& out,
                    std::string& error) {
  if (entry.method == kMethodStored) {
    out = raw;
  } else {
    out.resize(entry.size);
    const host::InflateOutcome outcome = host::InflateExactly(raw.data(), raw.size(), out.data(), out.size());
    if (outcome == host::InflateOutcome::kSizeDiffers) return error = "size differs from the declared one", false;
    if (outcome != host::InflateOutcome::kExact) return error = "damaged compressed data", false;
  }
  if (out.size() != entry.size) return error = "size differs from the declared one", false;
  return CheckCrc(entry, host::Crc32(0, out.data(), out.size()), error);
}

bool DecodeStreaming(const RawSource& source, const ArchiveEntry& entry, const ByteSink& sink, std::string& error) {
  std::uint64_t produced = 0;
  std::uint32_t crc = 0;
  std::string decodeError;
  auto emit = [&](const std::uint8_t* data, std::size_t length) {
    if (produced + length > entry.size) return decodeError = "larger than its declared size", false;
    produced += length;
    crc = host::Crc32(crc, data, length);
    return length == 0 || sink(data, length) || (decodeError = "write failed", false);
  };

  bool ok;
  bool ended = entry.method == kMethodStored;
  std::vector<std::uint8_t> buffer;
  if (entry.method == kMethodStored) {
    ok = source.ReadAll(buffer, emit, error);
  } else {
    host::ZlibRawStream inflater;
    z_stream& zs = inflater.stream;
    std::vector<std::uint8_t> out(256u << 10);
    ok = source.ReadAll(buffer, [&](const std::uint8_t* data, std::size_t length) {
      zs.next_in = const_cast<std::uint8_t*>(data);
      zs.avail_in = static_cast<uInt>(length);
      // Go on while input is left or the last call filled the buffer (more
      // output may be pending inside zlib).
      do {
        zs.next_out = out.data();
        zs.avail_out = static_cast<uInt>(out.size());
        int status = inflate(&zs, Z_NO_FLUSH);
        if (status == Z_MEM_ERROR) throw std::bad_alloc();
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
          return decodeError = "damaged compressed data", false;
        }
        if (!emit(out.data(), out.size() - zs.avail_out)) return false;
        ended = status == Z_STREAM_END;
        if (status == Z_BUF_ERROR) break;
      } while (!ended && (zs.avail_in > 0 || zs.avail_out == 0));
      return true;
    }, error);
  }
  if (!decodeError.empty()) return error = decodeError, false;
  if (!ok) return false;
  if (!ended) return error = "compressed data ends early", false;
  if (produced != entry.size) return error = "size differs from the declared one", false;
  return CheckCrc(entry, crc, error);
}

std::vector<Piece> UsablePieces(const ArchiveEntry& entry) {
  const std::vector<PieceStart>& starts = entry.pieces;
  std::vector<Piece> pieces;
  if (entry.method != kMethodDeflated || starts.size() < 2 || starts.front() != PieceStart{}) return pieces;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const bool last = i + 1 == starts.size();
    const PieceStart end = last ? PieceStart{entry.compressedSize, entry.size} : starts[i + 1];
    if (end.compressed <= starts[i].compressed || end.decoded <= starts[i].decoded ||
        end.compressed > entry.compressedSize || end.decoded > entry.size ||
        end.compressed - starts[i].compressed > kMaxPieceBytes || end.decoded - starts[i].decoded > kMaxPieceBytes) {
      return {};
    }
    pieces.push_back({starts[i].compressed, end.compressed - starts[i].compressed, starts[i].decoded,
                      end.decoded - starts[i].decoded, last});
  }
  return pieces;
}

bool DecodePiece(const RawSource& source, const Piece& piece, PieceBuffers& buffers, std::uint32_t& crc) {
  // A piece but the last ends with an empty stored block that is not final
  // (its length fields 00 00 FF FF last); a final empty block appended
  // ends it as a stream of its own.
  static constexpr std::uint8_t kSyncTail[] = {0x00, 0x00, 0xff, 0xff};
  static constexpr std::uint8_t kFinalEmptyBlock[] = {0x03, 0x00};
  const std::size_t length = static_cast<std::size_t>(piece.compressedLength);
  const std::size_t total = length + (piece.last ? 0 : sizeof kFinalEmptyBlock);
  buffers.compressed.resize(total);
  if (!source.Read(piece.compressedOffset, buffers.compressed.data(), length)) return false;
  if (!piece.last) {
    std::uint8_t* end = buffers.compressed.data() + length;
    if (length < sizeof kSyncTail || !std::equal(std::begin(kSyncTail), std::end(kSyncTail), end - sizeof kSyncTail)) {
      return false;
    }
    std::copy(std::begin(kFinalEmptyBlock), std::end(kFinalEmptyBlock), end);
  }
  buffers.decoded.resize(static_cast<std::size_t>(piece.decodedLength));
  std::size_t used = 0;
  // Decoded into its own buffer, so no match can reach before the piece.
  if (host::InflateExactly(buffers.compressed.data(), total, buffers.decoded.data(), buffers.decoded.size(), &used) !=
          host::InflateOutcome::kExact ||
      used != total) {
    return false;
  }
  crc = host::Crc32(0, buffers.decoded.data(), buffers.decoded.size());
  return true;
}

std::uint32_t JoinedCrc(std::uint32_t first, std::uint32_t second, std::uint64_t secondLength) {
  // zlib takes the length as a long, 32 bits on Windows. Joining is linear
  // in the first CRC, so it moves past a longer length in steps: each step
  // joins the CRC of no bytes, which is 0.
  constexpr std::uint64_t kStep = 1u << 30;
  uLong joined = first;
  for (; secondLength > kStep; secondLength -= kStep) joined = crc32_combine(joined, 0, static_cast<z_off_t>(kStep));
  return static_cast<std::uint32_t>(crc32_combine(joined, second, static_cast<z_off_t>(secondLength)));
}

namespace {

// Inflates pieces[first, first + buffers.size()) side by side, the first
// here and each other on a thread of its own (here too when none can be
// started); ok and crcs get each one's outcome.
void DecodeSideBySide(const RawSource& source, const std::vector<Piece>& pieces, std::size_t first,
                      std::vector<PieceBuffers>& buffers, std::vector<std::uint32_t>& crcs, std::vector<char>& ok) {
  std::vector<std::exception_ptr> thrown(buffers.size());
  auto decode = [&](std::size_t k) {
    try {
      ok[k] = DecodePiece(source, pieces[first + k], buffers[k], crcs[k]);
    } catch (...) {
      thrown[k] = std::current_exception();
    }
  };
  {
    std::vector<std::jthread> team;
    for (std::size_t k = 1; k < buffers.size(); ++k) {
      try {
        team.emplace_back(decode, k);
      } catch (const std::system_error&) {
        decode(k);
      }
    }
    decode(0);
  }
  for (const std::exception_ptr& error : thrown) {
    if (error) std::rethrow_exception(error);
  }
}

// The pieces into sink in their order, inflated helpers + 1 at a time;
// false when one disagrees with the table, the whole with the CRC, or the
// sink stopped (stopped set).
bool DecodePiecesInOrder(const RawSource& source, const ArchiveEntry& entry, const std::vector<Piece>& pieces,
                         const ByteSink& sink, std::size_t helpers, bool& stopped) {
  const std::size_t width = std::min(helpers + 1, pieces.size());
  std::vector<PieceBuffers> buffers(width);
  std::vector<std::uint32_t> crcs(width);
  std::vector<char> ok(width);
  std::uint32_t crc = 0;
  for (std::size_t first = 0; first < pieces.size(); first += width) {
    const std::size_t count = std::min(width, pieces.size() - first);
    buffers.resize(count);
    DecodeSideBySide(source, pieces, first, buffers, crcs, ok);
    for (std::size_t k = 0; k < count; ++k) {
      if (!ok[k]) return false;
      if (!sink(buffers[k].decoded.data(), buffers[k].decoded.size())) return stopped = true, false;
      crc = JoinedCrc(crc, crcs[k], pieces[first + k].decodedLength);
    }
  }
  return crc == entry.crc;
}

}  // namespace

bool DecodeLarge(const RawSource& source, const ArchiveEntry& entry, const ByteSink& sink,
                 const std::function<void()>& restart, std::string& error, std::size_t helpers) {
  const std::vector<Piece> pieces = UsablePieces(entry);
  if (!pieces.empty()) {
    bool stopped = false;
    if (DecodePiecesInOrder(source, entry, pieces, sink, helpers, stopped)) return true;
    if (stopped) return error = "write failed", false;
    restart();
  }
  return DecodeStreaming(source, entry, sink, error);
}

}  // namespace zipread
