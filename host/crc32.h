// The CRC-32 that ZIP archives record, from the fastest library the
// platform's build has: libdeflate where it is built, else zlib.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

// The CRC of the bytes that follow data that had the CRC crc (0 to start).
std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size);

}  // namespace host
