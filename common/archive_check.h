// The check that makes erasing safe: every file an erase script names is in
// the archive, and the file the script would erase is still the one packed.
#pragma once

#include <string>
#include <string_view>

namespace common {

struct ArchiveCheck {
  bool passed = false;
  std::string reason;  // why not, for tests and diagnostics
};

// Checks the erase script at scriptHostPath against the archive at
// archiveHostPath. subdirectoryDosPath is the full DOS path of the directory
// the archive's names are relative to; each erase line must name a file
// below it. The file each line names, looked up as the interpreter will look
// it up, must be reached through real directories (no link on the way) and
// match its archived copy: same kind (file or link), size, time within the
// 2-second precision of DOS times, and CRC-32 of its content (of its target
// for a link). A file already gone needs nothing.
ArchiveCheck CheckArchiveCoversScript(const std::string& scriptHostPath, const std::string& archiveHostPath,
                                      std::string_view subdirectoryDosPath);

}  // namespace common
