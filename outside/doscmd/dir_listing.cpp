// Layout of DIR listings.
#include "outside/doscmd/dir_listing.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "host/environment.h"
#include "host/shown_name.h"
#include "host/terminal_query.h"
#include "host/thousands.h"
#include "outside/doscmd/console.h"

namespace doscmd {

using host::WithThousands;

namespace {

constexpr std::size_t kLineWidth = 79;  // a full 80th column would make some terminals wrap
constexpr std::size_t kNarrowestTerminal = 46;  // room for the shortest name column and the details
constexpr std::size_t kShortestNameColumn = 12;
constexpr std::size_t kDetailsWidth = 32;  // size (14), blank, date (10), blank, time (6)
constexpr std::size_t kWideGap = 3;
constexpr std::size_t kNarrowestWideColumn = 13;  // a bracketed 8.3 name

// The width lines may take: 79 columns, less on a narrower terminal (the
// programs show the listing in a pseudo-terminal sized to a window).
std::size_t LineWidth() {
  const std::optional<unsigned> columns = host::TerminalColumns(1);
  if (columns && *columns >= kNarrowestTerminal && *columns <= kLineWidth) return *columns - 1u;
  return kLineWidth;
}

bool IsDirectory(const host::DosEntry& entry) { return (entry.attributes & host::kDirectory) != 0; }

// Padding counts characters, not bytes, so that a name holding letters
// such as Ä fills its column like any other.
std::string PadLeft(const std::string& text, std::size_t width) {
  const std::size_t length = host::ShownLength(text);
  return length >= width ? text : std::string(width - length, ' ') + text;
}

std::string PadRight(const std::string& text, std::size_t width) {
  const std::size_t length = host::ShownLength(text);
  return length >= width ? text : text + std::string(width - length, ' ');
}

// "12-22-2026   1:03p", in local time.
std::string DateAndTime(long long mtime) {
  std::time_t seconds = static_cast<std::time_t>(mtime);
  std::tm local{};
  if (!host::ToLocalTime(seconds, local)) return std::string(17, ' ');
  int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
  char text[64];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d %2d:%02d%c", local.tm_mon + 1, local.tm_mday,
                local.tm_year + 1900, hour, local.tm_min, local.tm_hour < 12 ? 'a' : 'p');
  return text;
}

std::string Details(const host::DosEntry& entry) {
  std::string size = IsDirectory(entry) ? PadRight("<DIR>", 14) : PadLeft(WithThousands(entry.size), 14);
  return size + " " + PadLeft(DateAndTime(entry.mtime), 17);
}

std::string WideName(const host::DosEntry& entry) {
  return IsDirectory(entry) ? "[" + host::ShownName(entry.name) + "]" : host::ShownName(entry.name);
}

// The widths of count columns that the names fill row by row: each column
// as wide as its longest name.
std::vector<std::size_t> ColumnWidths(const std::vector<std::string>& names, std::size_t count) {
  std::vector<std::size_t> widths(count, kNarrowestWideColumn);
  for (std::size_t i = 0; i < names.size(); ++i) {
    widths[i % count] = std::max(widths[i % count], host::ShownLength(names[i]));
  }
  return widths;
}

// The most columns that fit the line, each sized to its own longest name,
// so that one long name does not put every name on a line of its own.
std::vector<std::size_t> WideLayout(const std::vector<std::string>& names, std::size_t lineWidth) {
  const std::size_t most = std::min(names.size(), (lineWidth + kWideGap) / (kNarrowestWideColumn + kWideGap));
  for (std::size_t count = most; count > 1; --count) {
    std::vector<std::size_t> widths = ColumnWidths(names, count);
    std::size_t total = (count - 1) * kWideGap;
    for (std::size_t width : widths) total += width;
    if (total <= lineWidth) return widths;
  }
  return {kNarrowestWideColumn};
}

}  // namespace

void WriteDirectoryHeader(const std::string& dosDirectory) {
  // The drive the directory is on ("C" for what has no drive letter).
  const bool lettered = dosDirectory.size() > 1 && dosDirectory[1] == ':';
  WriteLine(" Volume in drive " + (lettered ? dosDirectory.substr(0, 1) : std::string("C")) + " has no label");
  WriteLine(" Directory of " + dosDirectory);
  WriteLine("");
}

void WriteEntryLines(const std::vector<host::DosEntry>& entries) {
  std::vector<std::string> names;
  std::size_t longest = 0;
  for (const host::DosEntry& entry : entries) {
    names.push_back(host::ShownName(entry.name));
    longest = std::max(longest, host::ShownLength(names.back()));
  }
  std::size_t column = std::clamp(longest, kShortestNameColumn, LineWidth() - 1 - kDetailsWidth);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (host::ShownLength(names[i]) > column) {
      WriteLine(names[i]);
      WriteLine(std::string(column, ' ') + " " + Details(entries[i]));
    } else {
      WriteLine(PadRight(names[i], column) + " " + Details(entries[i]));
    }
  }
}

void WriteWideEntries(const std::vector<host::DosEntry>& entries) {
  std::vector<std::string> names;
  for (const host::DosEntry& entry : entries) names.push_back(WideName(entry));
  const std::vector<std::size_t> widths = WideLayout(names, LineWidth());
  const std::size_t columns = widths.size();
  std::string line;
  for (std::size_t i = 0; i < names.size(); ++i) {
    bool lastInRow = (i + 1) % columns == 0 || i + 1 == names.size();
    line += lastInRow ? names[i] : PadRight(names[i], widths[i % columns] + kWideGap);
    if (lastInRow) {
      WriteLine(line);
      line.clear();
    }
  }
}

void WriteTotals(const std::vector<host::DosEntry>& entries, long long freeBytes) {
  long long files = 0, directories = 0, bytes = 0;
  for (const host::DosEntry& entry : entries) {
    if (IsDirectory(entry)) {
      ++directories;
    } else {
      ++files;
      // Only files add to the byte total; a directory's own size is left out.
      bytes += entry.size;
    }
  }
  WriteLine(PadLeft(WithThousands(files), 10) + " file(s) " + PadLeft(WithThousands(bytes), 14) + " bytes");
  std::string directoryLine = PadLeft(WithThousands(directories), 10) + " dir(s)";
  if (freeBytes >= 0) directoryLine += "  " + PadLeft(WithThousands(freeBytes), 14) + " bytes free";
  WriteLine(directoryLine);
}

}  // namespace doscmd
