// Inflating by libdeflate, one decompressor kept by each thread.
#include <libdeflate.h>

#include <memory>
#include <new>

#include "host/raw_inflate.h"

namespace host {

namespace {

struct DecompressorDeleter {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

libdeflate_decompressor* ThreadDecompressor() {
  thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(
      libdeflate_alloc_decompressor());
  if (decompressor == nullptr) throw std::bad_alloc();
  return decompressor.get();
}

}  // namespace

InflateOutcome InflateExactly(const void* in, std::size_t inSize, void* out, std::size_t outSize, std::size_t* used) {
  // libdeflate wants somewhere to write even when nothing is to be written.
  unsigned char spare = 0;
  // Without an output count libdeflate succeeds only on exactly the length
  // asked for.
  switch (libdeflate_deflate_decompress_ex(ThreadDecompressor(), in, inSize, outSize == 0 ? &spare : out, outSize,
                                           used, nullptr)) {
    case LIBDEFLATE_SUCCESS:
      return InflateOutcome::kExact;
    case LIBDEFLATE_SHORT_OUTPUT:
    case LIBDEFLATE_INSUFFICIENT_SPACE:
      return InflateOutcome::kSizeDiffers;
    default:
      return InflateOutcome::kDamaged;
  }
}

}  // namespace host
