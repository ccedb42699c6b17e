// Byte-level search of the central directory for the "dp" field.
#include "tests/support/piece_table.h"

namespace testsupport {

namespace {

// Reads from the highest byte down, so "dp" (0x64, 0x70) gives 0x70 << 8 | 0x64 = 0x7064; the cast
// keeps bytes above 0x7f from sign-extending.
std::uint64_t Le(const std::string& bytes, std::size_t at, int size) {
  std::uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

void PutLe(std::string& bytes, std::size_t at, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

}  // namespace

std::optional<FoundPieceTable> FindPieceTable(const std::string& archive) {
  const std::size_t end = archive.rfind("PK\x05\x06");
  if (end == std::string::npos) return std::nullopt;
  // Records of the central directory: fixed part, name, extra fields, comment.
  std::size_t record = archive.find("PK\x01\x02");
  while (record != std::string::npos && record < end) {
    const std::size_t nameLength = Le(archive, record + 28, 2);
    const std::size_t extraLength = Le(archive, record + 30, 2);
    std::size_t field = record + 46 + nameLength;
    const std::size_t fieldsEnd = field + extraLength;
    // A field needs four bytes for its id and length before either is read.
    while (field + 4 <= fieldsEnd) {
      const std::size_t length = Le(archive, field + 2, 2);
      if (Le(archive, field, 2) == 0x7064) {
        FoundPieceTable table{field + 5, {}};
        // The starts follow the four-byte header and one more byte: a length of 33 holds two pairs
        // of 16 bytes, and a shorter tail is left out.
        for (std::size_t at = table.at; at + 16 <= field + 4 + length; at += 16) {
          table.starts.push_back({Le(archive, at, 8), Le(archive, at + 8, 8)});
        }
        return table;
      }
      field += 4 + length;
    }
    record = fieldsEnd + Le(archive, record + 32, 2);
  }
  return std::nullopt;
}

void WritePieceTable(std::string& archive, const FoundPieceTable& table) {
  for (std::size_t i = 0; i < table.starts.size(); ++i) {
    // Overwrites in place, so the archive keeps its length; table.at holds only while the bytes
    // before it haven't moved since FindPieceTable, and extra starts would run over what follows.
    PutLe(archive, table.at + 16 * i, table.starts[i].compressed);
    PutLe(archive, table.at + 16 * i + 8, table.starts[i].decoded);
  }
}

}  // namespace testsupport
