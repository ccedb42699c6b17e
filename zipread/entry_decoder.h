// Turning an entry's raw bytes back into its content, with every check the
// extractor relies on: supported method, declared sizes that can be true,
// exact output size and CRC. Used for extraction and for testing. Memory
// running short throws std::bad_alloc.
#pragma once

#include <cstdint>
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

// Decodes an entry piece by piece from the reader into sink, never producing
// more than the declared size. Checks size and CRC at the end; the sink has
// then seen every byte, so its output must only be kept when this is true.
bool DecodeStreaming(ArchiveReader& reader, const ArchiveEntry& entry, const ByteSink& sink, std::string& error);

}  // namespace zipread
