// libdeflate's CRC-32: the fastest at hand, and the one the archiver and
// the extractor use.
#include "host/content_crc.h"

#include <libdeflate.h>
#include <unistd.h>

#include <cerrno>

namespace host {

std::optional<std::uint32_t> ContentCrc(int fd, std::vector<std::uint8_t>& buffer) {
  std::uint32_t crc = 0;
  for (;;) {
    const ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n == 0) return crc;
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    crc = static_cast<std::uint32_t>(libdeflate_crc32(crc, buffer.data(), static_cast<std::size_t>(n)));
  }
}

}  // namespace host
