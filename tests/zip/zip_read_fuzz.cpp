// Fuzz target for the extractor's archive reading: the input is opened as an
// archive, every entry's name is checked and every decodable entry decoded
// (in memory or streamed, as the extractor would), with nothing written.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "outside/zip/safe_paths.h"
#include "zipread/archive_reader.h"
#include "zipread/entry_decoder.h"
#include "zipread/entry_names.h"

namespace {

// One temporary file per process, rewritten for each input.
const std::string& InputPath() {
  static const std::string path = [] {
    char pattern[] = "/tmp/zip-read-fuzz-XXXXXX";
    int fd = mkstemp(pattern);
    if (fd >= 0) close(fd);
    return std::string(pattern);
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FILE* file = std::fopen(InputPath().c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  std::string error;
  auto reader = zipread::ArchiveReader::Open(InputPath(), error);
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
