// Archive listing shared by the archiver (-v) and the extractor (-v).
#include "outside/zip/listing.h"

#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <memory>

#include "host/shown_name.h"
#include "host/dos_quote.h"
#include "host/environment.h"
#include "host/thousands.h"
#include "outside/zip/exit_status.h"
#include "zipread/archive_reader.h"

namespace zipio {

namespace {

// The guards come first because size is a divisor and the unsigned subtraction would wrap if
// compressed exceeded size. Division truncates: 1000 bytes stored in 333 gives 66700 / 1000, shown
// as "66%".
std::string Ratio(std::uint64_t size, std::uint64_t compressed) {
  if (size == 0 || compressed >= size) return "0%";
  return std::to_string((size - compressed) * 100 / size) + "%";
}

// Encryption takes precedence, so an encrypted entry's row doesn't show its compression method.
std::string MethodColumn(const zipread::ArchiveEntry& entry) {
  if (entry.encryption != 0) return "encrypt";
  return zipread::MethodName(entry.method);  // a longer name widens its row rather than being cut
}

// The entries counted by what they are, as the result lines count files:
// "20,632 files, 3,848 directories, 2 links".
class EntryCounts {
 public:
  void Add(zipread::EntryKind kind) {
    if (kind == zipread::EntryKind::kDirectory) ++directories_;
    else if (kind == zipread::EntryKind::kLink) ++links_;
    else ++files_;
  }
  std::string Text() const {
    std::string text = host::Counted(files_, "file", "files");
    if (directories_ > 0) text += ", " + host::Counted(directories_, "directory", "directories");
    if (links_ > 0) text += ", " + host::Counted(links_, "link", "links");
    return text;
  }

 private:
  std::uint64_t files_ = 0;
  std::uint64_t directories_ = 0;
  std::uint64_t links_ = 0;
};

}  // namespace

int ListArchive(const std::string& hostPath, const std::string& shownName, const char* program) {
  std::string error;
  std::unique_ptr<zipread::ArchiveReader> reader = zipread::ArchiveReader::Open(hostPath, error);
  if (!reader) {
    std::fprintf(stderr, "%s: %s: %s\n", program, shownName.c_str(), error.c_str());
    return kExitBadArchive;
  }
  std::printf("Archive: %s\n", shownName.c_str());
  // Columns narrow enough that a listing line leaves room for the name in 80 columns.
  std::printf("%11s %-7s %11s %5s %-10s %-5s %-8s %s\n", "Length", "Method", "Size", "Ratio", "Date", "Time", "CRC-32",
              "Name");
  std::printf("----------- ------- ----------- ----- ---------- ----- -------- ----\n");
  std::uint64_t totalSize = 0;
  std::uint64_t totalCompressed = 0;
  EntryCounts counts;
  reader->ForEachEntry([&](const zipread::ArchiveEntry& entry) {
    std::time_t when = static_cast<std::time_t>(entry.mtime);
    std::tm local{};
    host::ToLocalTime(when, local);
    char date[16];
    char time[8];
    std::strftime(date, sizeof date, "%Y-%m-%d", &local);
    std::strftime(time, sizeof time, "%H:%M", &local);
    std::printf("%11" PRIu64 " %-7s %11" PRIu64 " %5s %-10s %-5s %08" PRIx32 " %s\n", entry.size,
                MethodColumn(entry).c_str(), entry.compressedSize, Ratio(entry.size, entry.compressedSize).c_str(),
                date, time, entry.crc, host::ShownName(entry.name).c_str());
    totalSize += entry.size;
    totalCompressed += entry.compressedSize;
    counts.Add(entry.kind);
    return true;
  });
  // The counts follow the totals, so that all three kinds fit in 80 columns.
  std::printf("-----------         ----------- -----\n");
  std::printf("%11" PRIu64 "         %11" PRIu64 " %5s  %s\n", totalSize, totalCompressed,
              Ratio(totalSize, totalCompressed).c_str(), counts.Text().c_str());
  for (const std::string& warning : reader->warnings()) {
    std::fprintf(stderr, "%s: %s: warning: %s\n", program, shownName.c_str(), warning.c_str());
  }
  return reader->salvaged() ? kExitBadArchive : kExitOk;
}

}  // namespace zipio
