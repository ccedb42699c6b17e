// Layout of DIR listings.
#include "outside/doscmd/dir_listing.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "host/dos_quote.h"
#include "outside/doscmd/console.h"

namespace doscmd {

namespace {

constexpr std::size_t kLineWidth = 79;  // a full 80th column would make some terminals wrap
// A terminal of 46 columns gives lines of 45, and 45 - 1 - 32 leaves exactly the 12 of the
// shortest name column. A smaller limit here would hand std::clamp in WriteEntryLines an upper
// bound below its lower one.
constexpr std::size_t kNarrowestTerminal = 46;  // room for the shortest name column and the details
constexpr std::size_t kShortestNameColumn = 12;
constexpr std::size_t kDetailsWidth = 32;  // size (14), blank, date (10), blank, time (6)
constexpr std::size_t kWideGap = 3;

// The width lines may take: 79 columns, less on a narrower terminal (the
// programs show the listing in a pseudo-terminal sized to a window).
std::size_t LineWidth() {
  winsize size{};
  // When output is no terminal the query fails and the full 79 columns are used, as they are for a
  // reported width under 46 or over 79.
  if (ioctl(1, TIOCGWINSZ, &size) == 0 && size.ws_col >= kNarrowestTerminal && size.ws_col <= kLineWidth) {
    return size.ws_col - 1u;
  }
  return kLineWidth;
}

bool IsDirectory(const host::DosEntry& entry) { return (entry.attributes & host::kDirectory) != 0; }

std::string PadLeft(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string PadRight(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// "12-22-2026   1:03p", in local time.
std::string DateAndTime(long long mtime) {
  std::time_t seconds = static_cast<std::time_t>(mtime);
  std::tm local{};
  // Blanks as wide as a real date and time, 10 + 1 + 6, keep the details at kDetailsWidth.
  if (localtime_r(&seconds, &local) == nullptr) return std::string(17, ' ');
  // Hours 0 and 12 both show as 12, and 13 shows as 1; the letter after the minutes tells them
  // apart.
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

}  // namespace

std::string WithThousands(long long number) {
  std::string digits = std::to_string(number < 0 ? -number : number);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever the digits still to come are a multiple of three: 1234567 gets one
    // before the 2 (six left) and one before the 5 (three left), giving 1,234,567.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return number < 0 ? "-" + grouped : grouped;
}

void WriteDirectoryHeader(const std::string& dosDirectory) {
  WriteLine(" Volume in drive C has no label");
  WriteLine(" Directory of " + dosDirectory);
  WriteLine("");
}

void WriteEntryLines(const std::vector<host::DosEntry>& entries) {
  std::size_t longest = 0;
  for (const host::DosEntry& entry : entries) longest = std::max(longest, entry.name.size());
  // The column fits the longest name but leaves room for a blank and the details: with 79 columns
  // it lies between 12 and 79 - 1 - 32 = 46, so there a name of 47 gets its own line.
  std::size_t column = std::clamp(longest, kShortestNameColumn, LineWidth() - 1 - kDetailsWidth);
  for (const host::DosEntry& entry : entries) {
    if (entry.name.size() > column) {
      WriteLine(host::ShownName(entry.name));
      WriteLine(std::string(column, ' ') + " " + Details(entry));
    } else {
      WriteLine(PadRight(host::ShownName(entry.name), column) + " " + Details(entry));
    }
  }
}

void WriteWideEntries(const std::vector<host::DosEntry>& entries) {
  std::size_t longest = 0;
  for (const host::DosEntry& entry : entries) longest = std::max(longest, WideName(entry).size());
  std::size_t cell = std::max(longest, std::size_t{13}) + kWideGap;
  // The last cell of a row needs no gap, so one gap is added to the width before dividing: names
  // up to 13 long make cells of 16, and (79 + 3) / 16 gives 5 columns, 77 characters at most. A
  // name wider than the line would give 0, so at least 1 is kept, which the remainder below also
  // needs.
  std::size_t columns = std::max<std::size_t>(1, (LineWidth() + kWideGap) / cell);
  std::string line;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // The last entry closes its row even when the row is not full; otherwise the names gathered in
    // line would never be written.
    bool lastInRow = (i + 1) % columns == 0 || i + 1 == entries.size();
    line += lastInRow ? WideName(entries[i]) : PadRight(WideName(entries[i]), cell);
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
