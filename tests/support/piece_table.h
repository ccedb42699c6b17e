// The piece table pkzip writes into the central directory for a large
// deflated entry, found and rewritten in an archive's bytes, so tests can
// make it lie about where the pieces start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct PieceStartAt {
  std::uint64_t compressed;
  std::uint64_t decoded;
};

struct FoundPieceTable {
  std::size_t at;  // of its first start in the archive's bytes
  std::vector<PieceStartAt> starts;
};

// The first table of the central directory; nullopt when there is none.
std::optional<FoundPieceTable> FindPieceTable(const std::string& archive);
// Writes starts over the table found (as many as it had).
void WritePieceTable(std::string& archive, const FoundPieceTable& table);

}  // namespace testsupport
