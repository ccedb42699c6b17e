// The result line of a shrink or restore, from the archive's entry list.
#include "common/result_line.h"

#include <memory>
#include <new>
#include <string_view>

#include "host/byte_units.h"
#include "host/dos_path.h"
#include "host/file_status.h"
#include "host/thousands.h"
#include "zipread/archive_reader.h"

namespace common {

namespace {

// "1 file", "7,966 files", "7,966 files and 3 links": the entries that are
// files and links, which the erase takes and the restore brings back; the
// directories stay.
std::string FilesText(const ArchiveTotals& totals) {
  std::string text = host::Counted(totals.files, "file", "files");
  if (totals.links > 0) text += " and " + host::Counted(totals.links, "link", "links");
  return text;
}

}  // namespace

std::optional<ArchiveTotals> ReadArchiveTotals(const Subdirectory& subdirectory) {
  const std::optional<std::string> path = host::ToHostPath(subdirectory.name + "\\" + ArchiveFileName(subdirectory));
  const std::optional<host::FileStatus> status = path ? host::StatusOfPath(*path) : std::nullopt;
  if (!status) return std::nullopt;
  ArchiveTotals totals;
  totals.archiveBytes = status->size;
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
      if (entry.kind == zipread::EntryKind::kLink) ++totals.links;
      return true;
    });
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  return totals;
}

std::string ShrinkResultLine(const std::string& name, const ArchiveTotals& totals) {
  std::string line = name + ": " + FilesText(totals) + ", " + host::SizeText(totals.bytes) + " -> " +
                     host::SizeText(totals.archiveBytes);
  // An archive of tiny or packed files can be larger than they are.
  if (totals.archiveBytes >= totals.bytes) return line + ", nothing saved";
  return line + ", " + std::to_string((totals.bytes - totals.archiveBytes) * 100 / totals.bytes) + "% saved";
}

std::string RestoreResultLine(const std::string& name, const ArchiveTotals& totals) {
  return name + ": " + FilesText(totals) + " restored, " + host::SizeText(totals.archiveBytes) + " -> " +
         host::SizeText(totals.bytes);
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

}  // namespace common
