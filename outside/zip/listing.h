// The listing of an archive on standard output: one line per entry (size,
// method, compressed size, ratio, date, time, CRC, name) and a totals line.
#pragma once

#include <string>

namespace zipio {

// Lists the archive at hostPath, shown under shownName. Returns the exit status.
int ListArchive(const std::string& hostPath, const std::string& shownName, const char* program);

}  // namespace zipio
