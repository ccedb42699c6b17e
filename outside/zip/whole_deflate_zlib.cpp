// The whole-buffer deflater on zlib: one raw stream, reset between buffers.
#include "outside/zip/whole_deflate.h"

#include <zlib.h>

#include <new>

namespace zipio {

struct WholeDeflater::State {
  z_stream stream{};
  ~State() { deflateEnd(&stream); }
};

WholeDeflater::WholeDeflater(int level) : state_(std::make_unique<State>()) {
  if (deflateInit2(&state_->stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::bad_alloc();
}

WholeDeflater::~WholeDeflater() = default;

std::size_t WholeDeflater::Bound(std::size_t size) const {
  return deflateBound(&state_->stream, static_cast<uLong>(size));
}

std::size_t WholeDeflater::Deflate(const std::uint8_t* data, std::size_t size, std::uint8_t* out, std::size_t room) {
  z_stream& zs = state_->stream;
  if (deflateReset(&zs) != Z_OK) return 0;
  zs.next_in = const_cast<std::uint8_t*>(data);
  zs.avail_in = static_cast<uInt>(size);
  zs.next_out = out;
  zs.avail_out = static_cast<uInt>(room);
  // Z_FINISH with too little room stops short of the stream's end: no fit.
  return deflate(&zs, Z_FINISH) == Z_STREAM_END ? room - zs.avail_out : 0;
}

}  // namespace zipio
