// Fuzz target for the extractor's archive reading: the input is opened as an
// archive, every entry's name is checked and every decodable entry decoded
// (in memory or streamed, as the extractor would), with nothing written.
#include <cstdint>
#include <string>

#include "tests/fuzz/memory_file.h"
#include "zipread/archive_reader.h"
#include "zipread/entry_decoder.h"
#include "zipread/entry_names.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzzsupport::MemoryFileWith(data, size);
  if (path.empty()) return 0;
  std::string error;
  auto reader = zipread::ArchiveReader::Open(path, error);
  if (!reader) return 0;
  reader->ForEachEntry([&](const zipread::ArchiveEntry& entry) {
    std::string reason;
    zipread::SplitEntryName(entry.name, reason);
    if (!zipread::WhyNotDecodable(entry).empty()) return true;
    if (entry.size <= zipread::kInMemoryLimit && entry.compressedSize <= zipread::kInMemoryLimit) {
      std::vector<std::uint8_t> raw;
      if (!reader->ReadRaw(entry, [&](const std::uint8_t* d, std::size_t n) {
            raw.insert(raw.end(), d, d + n);
            return true;
          }, error)) {
        return true;
      }
      std::vector<std::uint8_t> content;
      zipread::DecodeInMemory(entry, raw, content, error);
    } else if (std::optional<zipread::RawSource> source = reader->Locate(entry, error)) {
      zipread::DecodeLarge(*source, entry, [](const std::uint8_t*, std::size_t) { return true; }, [] {}, error);
    }
    return true;
  });
  return 0;
}
