// The CRC-32 by libdeflate's, the one the archiver and the extractor use.
#include <libdeflate.h>

#include "host/crc32.h"

namespace host {

std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size) {
  return static_cast<std::uint32_t>(libdeflate_crc32(crc, data, size));
}

}  // namespace host
