// The CRC-32 by zlib's, for builds without libdeflate. zlib counts bytes in
// 32 bits, so large buffers go in pieces.
#include <zlib.h>

#include <algorithm>

#include "host/crc32.h"

namespace host {

std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size) {
  constexpr std::size_t kPiece = 1u << 30;
  const Bytef* bytes = static_cast<const Bytef*>(data);
  uLong sum = crc;
  while (size > 0) {
    const std::size_t piece = std::min(size, kPiece);
    sum = crc32(sum, bytes, static_cast<uInt>(piece));
    bytes += piece;
    size -= piece;
  }
  return static_cast<std::uint32_t>(sum);
}

}  // namespace host
