// Inflating by zlib, for builds without libdeflate. zlib counts bytes in 32
// bits, so large buffers go in pieces.
#include <zlib.h>

#include <algorithm>
#include <new>

#include "host/raw_inflate.h"
#include "host/zlib_raw_stream.h"

namespace host {

namespace {

constexpr std::size_t kPiece = 1u << 30;

// Hands zlib the next piece of a buffer once it has taken the last one.
void Refill(Bytef*& next, uInt& avail, unsigned char*& rest, std::size_t& restSize) {
  if (avail > 0 || restSize == 0) return;
  const std::size_t piece = std::min(restSize, kPiece);
  next = rest;
  avail = static_cast<uInt>(piece);
  rest += piece;
  restSize -= piece;
}

}  // namespace

InflateOutcome InflateExactly(const void* in, std::size_t inSize, void* out, std::size_t outSize, std::size_t* used) {
  ZlibRawStream inflater;
  z_stream& zs = inflater.stream;
  unsigned char* inRest = const_cast<unsigned char*>(static_cast<const unsigned char*>(in));
  unsigned char* outRest = static_cast<unsigned char*>(out);
  std::size_t inLeft = inSize;
  std::size_t outLeft = outSize;
  // zlib refuses a null place to write even when nothing is to be written.
  unsigned char spare = 0;
  zs.next_out = &spare;
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    Refill(zs.next_in, zs.avail_in, inRest, inLeft);
    Refill(zs.next_out, zs.avail_out, outRest, outLeft);
    status = inflate(&zs, Z_NO_FLUSH);
    if (status == Z_MEM_ERROR) throw std::bad_alloc();
    if (status == Z_BUF_ERROR) {
      // No progress: either the room for the output or the input ran out.
      if (zs.avail_out == 0 && outLeft == 0) return InflateOutcome::kSizeDiffers;
      return InflateOutcome::kDamaged;
    }
    if (status != Z_OK && status != Z_STREAM_END) return InflateOutcome::kDamaged;
  }
  if (zs.avail_out > 0 || outLeft > 0) return InflateOutcome::kSizeDiffers;
  if (used != nullptr) *used = inSize - inLeft - zs.avail_in;
  return InflateOutcome::kExact;
}

}  // namespace host
