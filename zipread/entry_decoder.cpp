// Inflate (libdeflate in memory, zlib streaming) with size and CRC checks.
#include "zipread/entry_decoder.h"

#include <libdeflate.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <memory>
#include <new>

namespace zipread {

namespace {

// Deflate can't expand data more than about 1032 times.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

struct DecompressorDeleter {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

libdeflate_decompressor* ThreadDecompressor() {
  thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(
      libdeflate_alloc_decompressor());
  return decompressor.get();
}

// A raw-deflate zlib stream, ended however the decoding ends.
struct Inflater {
  z_stream stream{};
  Inflater() {
    if (inflateInit2(&stream, -15) != Z_OK) throw std::bad_alloc();  // its only failure with valid arguments
  }
  ~Inflater() { inflateEnd(&stream); }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
};

bool CheckCrc(const ArchiveEntry& entry, std::uint32_t crc, std::string& error) {
  if (crc == entry.crc) return true;
  error = "CRC error";
  return false;
}

}  // namespace

std::string WhyNotDecodable(const ArchiveEntry& entry) {
  if (entry.encryption != 0) return EncryptionName(entry.encryption) + " is not supported";
  if (entry.method != kMethodStored && entry.method != kMethodDeflated) {
    return MethodName(entry.method) + " compression is not supported";
  }
  if (entry.method == kMethodStored && entry.size != entry.compressedSize) return "sizes disagree";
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
    std::uint8_t spare = 0;
    libdeflate_decompressor* d = ThreadDecompressor();
    if (d == nullptr) throw std::bad_alloc();
    libdeflate_result result = libdeflate_deflate_decompress(d, raw.data(), raw.size(),
                                                             out.empty() ? &spare : out.data(), out.size(), nullptr);
    if (result == LIBDEFLATE_SHORT_OUTPUT || result == LIBDEFLATE_INSUFFICIENT_SPACE) {
      return error = "size differs from the declared one", false;
    }
    if (result != LIBDEFLATE_SUCCESS) return error = "damaged compressed data", false;
  }
  if (out.size() != entry.size) return error = "size differs from the declared one", false;
  return CheckCrc(entry, static_cast<std::uint32_t>(libdeflate_crc32(0, out.data(), out.size())), error);
}

bool DecodeStreaming(ArchiveReader& reader, const ArchiveEntry& entry, const ByteSink& sink, std::string& error) {
  std::uint64_t produced = 0;
  std::uint32_t crc = 0;
  std::string decodeError;
  auto emit = [&](const std::uint8_t* data, std::size_t length) {
    if (produced + length > entry.size) return decodeError = "larger than its declared size", false;
    produced += length;
    crc = static_cast<std::uint32_t>(libdeflate_crc32(crc, data, length));
    return length == 0 || sink(data, length) || (decodeError = "write failed", false);
  };

  bool ok;
  bool ended = entry.method == kMethodStored;
  if (entry.method == kMethodStored) {
    ok = reader.ReadRaw(entry, emit, error);
  } else {
    Inflater inflater;
    z_stream& zs = inflater.stream;
    std::vector<std::uint8_t> out(256u << 10);
    ok = reader.ReadRaw(entry, [&](const std::uint8_t* data, std::size_t length) {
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

}  // namespace zipread
