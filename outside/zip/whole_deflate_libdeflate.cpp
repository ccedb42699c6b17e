// The whole-buffer deflater on libdeflate.
#include "outside/zip/whole_deflate.h"

#include <libdeflate.h>

#include <new>

namespace zipio {

struct WholeDeflater::State {
  libdeflate_compressor* compressor = nullptr;
  ~State() { libdeflate_free_compressor(compressor); }
};

// For the most compression, libdeflate's near-optimal parsing (level 10)
// beats zlib's 9 by far at a modest cost; chunks of large files go through
// zlib, which stops at 9.
WholeDeflater::WholeDeflater(int level) : state_(std::make_unique<State>()) {
  state_->compressor = libdeflate_alloc_compressor(level == 9 ? 10 : level);
  if (state_->compressor == nullptr) throw std::bad_alloc();
}

WholeDeflater::~WholeDeflater() = default;

std::size_t WholeDeflater::Bound(std::size_t size) const {
  return libdeflate_deflate_compress_bound(state_->compressor, size);
}

std::size_t WholeDeflater::Deflate(const std::uint8_t* data, std::size_t size, std::uint8_t* out, std::size_t room) {
  return libdeflate_deflate_compress(state_->compressor, data, size, out, room);
}

}  // namespace zipio
