// The work one compression thread does for the archiver: read a whole small
// file, or one fixed-size chunk of a large file, check that it did not change
// since the walk, and deflate it. Results depend only on the input, never on
// which thread ran them, so archives are the same for any thread count.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "outside/zip/tree_walk.h"

namespace zipio {

// Files up to this size are read and deflated whole; larger ones in chunks.
inline constexpr std::uint64_t kWholeFileLimit = 4u << 20;
inline constexpr std::uint64_t kChunkSize = 1u << 20;

struct CompressedPiece {
  std::vector<std::uint8_t> data;  // deflate output, or the raw bytes when stored
  bool stored = false;             // data is raw (level 0, or deflate did not shrink a whole file)
  bool keptAsIs = false;           // a chunk that did not shrink, in stored blocks of deflate
  std::uint32_t crc = 0;           // CRC-32 of the raw bytes of this piece
  std::uint64_t rawSize = 0;
  std::uint8_t unkept = 0;         // first piece of a file: UnkeptKind bits of its extended attributes
  std::string error;               // non-empty: the file could not be read or changed
};

// A whole file (size <= kWholeFileLimit) at level 0..9; stored when deflate
// does not make it smaller.
CompressedPiece CompressWholeFile(const SourceFile& file, int level);

// Where the independent pieces of a large file start: every fourth chunk
// while the piece table stays within its field, else every eighth, ...
// Depends on the size alone.
std::uint64_t PieceSpan(std::uint64_t fileSize);

// One chunk [offset, offset + length) of a large file. At level 0 the raw
// bytes come back. Else a chunk that does not shrink comes back in stored
// blocks of deflate, and any other is deflated with the preceding 32 KiB as
// dictionary unless it starts a piece (PieceSpan); either ends with an
// empty stored block (a sync flush), or the final block when last, so the
// chunks of a file join into one deflate stream whose pieces inflate on
// their own.
CompressedPiece CompressChunk(const SourceFile& file, std::uint64_t offset, std::uint64_t length, bool last,
                              int level);

}  // namespace zipio
