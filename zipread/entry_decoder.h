// Turning an entry's raw bytes back into its content, with every check the
// extractor relies on: supported method, declared sizes that can be true,
// exact output size and CRC. Used for extraction and for testing. Memory
// running short throws std::bad_alloc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "zipread/archive_reader.h"

namespace zipread {

// Entries up to this size (both sizes) are decoded in memory on a worker.
inline constexpr std::uint64_t kInMemoryLimit = 4u << 20;

// Empty when the extractor can decode the entry; else why not (method or
// encryption named, or declared sizes that can't be right).
std::string WhyNotDecodable(const ArchiveEntry& entry);

// Decodes an entry whose raw bytes are all in memory. False with error set
// when the data is damaged or its size or CRC differ from the declared ones.
bool DecodeInMemory(const ArchiveEntry& entry, const std::vector<std::uint8_t>& raw, std::vector<std::uint8_t>& out,
                    std::string& error);

// Decodes an entry chunk by chunk as one stream, reading through source
// (on any thread), never producing more than the declared size. Checks
// size and CRC at the end; the sink has then seen every byte, so its output
// must only be kept when this is true.
bool DecodeStreaming(const RawSource& source, const ArchiveEntry& entry, const ByteSink& sink, std::string& error);

// One piece of a deflated entry that inflates on its own, from its table.
struct Piece {
  std::uint64_t compressedOffset = 0;  // from the start of the entry's data
  std::uint64_t compressedLength = 0;
  std::uint64_t decodedOffset = 0;
  std::uint64_t decodedLength = 0;
  bool last = false;
};

// Pieces larger than this (either size) are not decoded in memory: a table
// naming one is not used, so a worker never holds more than two of them.
inline constexpr std::uint64_t kMaxPieceBytes = 16u << 20;

// The pieces of an entry when its table can describe it: deflated, two
// pieces or more, the first at 0 and 0, both offsets rising strictly and
// staying below the entry's sizes, no piece over kMaxPieceBytes. Else none:
// the entry is decoded as one stream. That the pieces really are where the
// table says is learnt only by decoding them (DecodePiece, then the CRC of
// the whole).
std::vector<Piece> UsablePieces(const ArchiveEntry& entry);

// What a thread keeps from piece to piece.
struct PieceBuffers {
  std::vector<std::uint8_t> compressed;
  std::vector<std::uint8_t> decoded;
};

// Inflates one piece on its own into buffers.decoded, with the CRC of what
// it made. False when its bytes do not make exactly its decoded length, or
// are not all used, or (but for the last) do not end on the empty stored
// block a piece ends with: the table then disagrees with the data.
bool DecodePiece(const RawSource& source, const Piece& piece, PieceBuffers& buffers, std::uint32_t& crc);

// The CRC of data joined from two parts, from their CRCs.
std::uint32_t JoinedCrc(std::uint32_t first, std::uint32_t second, std::uint64_t secondLength);

// Decodes an entry of any size for the calling thread, reading through
// source: where its table is usable, piece after piece into sink, helpers
// more threads inflating the pieces that follow side by side (each holding
// one piece); else as one stream. Pieces that disagree with the table or
// the entry's CRC are never taken: restart() is called (the sink forgets
// what it saw) and the entry is decoded again as one stream, whose checks
// decide.
bool DecodeLarge(const RawSource& source, const ArchiveEntry& entry, const ByteSink& sink,
                 const std::function<void()>& restart, std::string& error, std::size_t helpers = 0);

}  // namespace zipread
