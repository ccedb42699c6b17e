// The text of a DIR listing: header, entry lines (normal or wide) and the
// totals, laid out to fit 80 columns however long the names are.
#pragma once

#include <string>
#include <vector>

#include "host/dos_search.h"

namespace doscmd {

// " Volume in drive C has no label", " Directory of C:\...", an empty line.
void WriteDirectoryHeader(const std::string& dosDirectory);

// One line per entry: name, size or <DIR>, date and time. A name too long
// for its column gets a line of its own, the details below it.
void WriteEntryLines(const std::vector<host::DosEntry>& entries);

// Names only, directories in brackets, in as many columns as fit.
void WriteWideEntries(const std::vector<host::DosEntry>& entries);

// The count of files and their bytes, the count of directories and the
// free bytes (left out when they can't be queried: freeBytes < 0).
void WriteTotals(const std::vector<host::DosEntry>& entries, long long freeBytes);

}  // namespace doscmd
