// A raw-deflate zlib inflate stream, ended however the decoding ends: the
// one owner of such a stream for the host's inflation and the reader's
// streaming decoder.
#pragma once

#include <zlib.h>

#include <new>

namespace host {

struct ZlibRawStream {
  z_stream stream{};
  ZlibRawStream() {
    if (inflateInit2(&stream, -15) != Z_OK) throw std::bad_alloc();  // its only failure with valid arguments
  }
  ~ZlibRawStream() { inflateEnd(&stream); }
  ZlibRawStream(const ZlibRawStream&) = delete;
  ZlibRawStream& operator=(const ZlibRawStream&) = delete;
};

}  // namespace host
