// The result line of a shrink or restore, from the archive's entry list.
#include "common/result_line.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <new>
#include <string_view>

#include "host/dos_path.h"
#include "host/thousands.h"
#include "zipread/archive_reader.h"

namespace common {

namespace {

// "1 file", "7,966 files".
std::string FilesText(std::uint64_t files) {
  return host::WithThousands(static_cast<long long>(files)) + (files == 1 ? " file" : " files");
}

}  // namespace

std::optional<ArchiveTotals> ReadArchiveTotals(const Subdirectory& subdirectory) {
  const std::optional<std::string> path = host::ToHostPath(subdirectory.name + "\\" + ArchiveFileName(subdirectory));
  struct stat status {};
  if (!path || stat(path->c_str(), &status) != 0) return std::nullopt;
  ArchiveTotals totals;
  totals.archiveBytes = static_cast<std::uint64_t>(status.st_size);
  // The work is done by now: short memory only costs the line.
  try {
    std::string error;
    const std::unique_ptr<zipread::ArchiveReader> reader = zipread::ArchiveReader::Open(*path, error);
    if (!reader) return std::nullopt;
    reader->ForEachEntry([&](const zipread::ArchiveEntry& entry) {
      if (entry.kind == zipread::EntryKind::kFile) {
        ++totals.files;
        totals.bytes += entry.size;
      }
      return true;
    });
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  return totals;
}

std::string ShrinkResultLine(const std::string& name, const ArchiveTotals& totals) {
  std::string line = name + ": " + FilesText(totals.files) + ", " + SizeText(totals.bytes) + " -> " +
                     SizeText(totals.archiveBytes);
  // An archive of tiny or packed files can be larger than they are.
  if (totals.archiveBytes >= totals.bytes) return line + ", nothing saved";
  return line + ", " + std::to_string((totals.bytes - totals.archiveBytes) * 100 / totals.bytes) + "% saved";
}

std::string RestoreResultLine(const std::string& name, const ArchiveTotals& totals) {
  return name + ": " + FilesText(totals.files) + " restored, " + SizeText(totals.archiveBytes) + " -> " +
         SizeText(totals.bytes);
}

std::vector<std::string> WrapToWidth(const std::string& text, std::size_t width) {
  std::vector<std::string> rows;
  std::string_view rest = text;
  while (rest.size() > width) {
    std::size_t cut = rest.rfind(' ', width);
    if (cut == std::string_view::npos || cut == 0) cut = width;
    rows.emplace_back(rest.substr(0, cut));
    rest.remove_prefix(cut);
    if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  }
  if (!rest.empty()) rows.emplace_back(rest);
  return rows;
}

std::string SizeText(std::uint64_t bytes) {
  if (bytes < 1000) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  static constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes) / 1000;
  std::size_t unit = 0;
  // 999.95 and above would print as 1000.0 of the smaller unit.
  while (value >= 999.95 && unit + 1 < std::size(kUnits)) {
    value /= 1000;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  return text;
}

}  // namespace common
