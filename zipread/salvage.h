// Salvage of an archive whose central directory is missing or damaged: the
// entries are found by walking the local headers from the start of the
// file, searching on past damaged bytes to the next header. One walk reads
// each byte of the file a bounded number of times, whatever the entries
// hold: the search for the ends of entries whose sizes follow their data
// goes forward once over the whole walk.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "zipread/archive_file.h"
#include "zipread/archive_reader.h"

namespace zipread {

class LocalHeaderScan {
 public:
  explicit LocalHeaderScan(const ArchiveFile& file) : file_(file), window_(file) {}

  // The next entry with a readable local header, in file order; nullopt at
  // the central directory or the end of the file. An entry whose data can't
  // be delimited (cut off, or a data descriptor that can't be found) still
  // comes back, with sizes that make its decoding fail, so it is reported.
  std::optional<ArchiveEntry> Next();

 private:
  // The offset of the next local header at or after from; nullopt when a
  // central-directory record or the end of the file comes first.
  std::optional<std::uint64_t> FindHeader(std::uint64_t from);
  // For an entry whose sizes follow its data: finds where the data ends and
  // takes CRC and sizes from the data descriptor there.
  void FindDescriptor(ArchiveEntry& entry);
  std::optional<std::uint64_t> DeflateLength(std::uint64_t start);
  // The length of stored data at start: up to the first descriptor whose
  // compressed size is its distance from start.
  std::optional<std::uint64_t> StoredLength(std::uint64_t start);
  // Reads the descriptor at offset for data of compressed length; true when
  // it matches that length.
  bool ReadDescriptor(std::uint64_t offset, std::uint64_t compressed, ArchiveEntry& entry);

  const ArchiveFile& file_;
  ReadWindow window_;
  std::uint64_t position_ = 0;
  std::uint64_t index_ = 0;
  // The descriptor signatures seen so far by the one forward search, each
  // under the data start its compressed size points back to (the first
  // one for each start); starts behind the walk are dropped, as data
  // starts only grow. searchedTo_: where the search goes on from.
  std::map<std::uint64_t, std::uint64_t> descriptorFor_;
  std::uint64_t searchedTo_ = 0;
  std::vector<std::uint8_t> inflateOut_;
};

}  // namespace zipread
