// Inflating a raw deflate stream held in memory into a buffer of the size it
// must decode to, from the fastest library the platform's build has:
// libdeflate where it is built, else zlib.
#pragma once

#include <cstddef>

namespace host {

enum class InflateOutcome { kExact, kSizeDiffers, kDamaged };

// Inflates the stream at in into exactly outSize bytes at out: kSizeDiffers
// when it ends before filling them or goes on past them, kDamaged when it is
// no valid stream or ends before its final block. used, when given, gets how
// many bytes of in the stream took. Throws std::bad_alloc when no decoder
// can be had.
InflateOutcome InflateExactly(const void* in, std::size_t inSize, void* out, std::size_t outSize,
                              std::size_t* used = nullptr);

}  // namespace host
