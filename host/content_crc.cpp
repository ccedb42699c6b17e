// The CRC-32 of what a descriptor reads to its end.
#include "host/content_crc.h"

#include "host/crc32.h"
#include "host/fd_io.h"

namespace host {

std::optional<std::uint32_t> ContentCrc(int fd, std::vector<std::uint8_t>& buffer) {
  std::uint32_t crc = 0;
  for (;;) {
    const std::ptrdiff_t n = ReadSome(fd, reinterpret_cast<char*>(buffer.data()), buffer.size());
    if (n == 0) return crc;
    if (n < 0) return std::nullopt;
    crc = Crc32(crc, buffer.data(), static_cast<std::size_t>(n));
  }
}

}  // namespace host
