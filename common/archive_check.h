// The check that makes erasing safe: every file an erase script names is in
// the archive, with the same size and modification time, and still matches
// on disk. Also the parser of erase scripts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// The lines of an erase script as the generator writes them.
struct EraseScriptLines {
  bool hasHeader = false;                 // the four header lines came first
  std::vector<std::string> fileDosPaths;  // the names of the "Erase " lines, quoting undone
};

// Parses an erase script (CR LF or LF line ends). nullopt when any line is
// neither a header line in its place nor an "Erase " line whose name, quoted
// again, gives exactly the text of the line: such a script is not run.
std::optional<EraseScriptLines> ParseEraseScript(std::string_view text);

// True when the file at hostPath is an erase script this system wrote (it
// parses and begins with the header), so a crashed run's leftover can be
// told from a user's own file.
bool IsLeftoverEraseScript(const std::string& hostPath);

struct ArchiveCheck {
  bool passed = false;
  std::string reason;  // why not, for tests and diagnostics
};

// Checks the erase script at scriptHostPath against the archive at
// archiveHostPath. subdirectoryDosPath is the full DOS path of the
// directory the archive's names are relative to; each erase line must name a
// file below it. Sizes must be equal and times equal within the 2-second
// precision of DOS times; a file still on disk must match its archived copy.
ArchiveCheck CheckArchiveCoversScript(const std::string& scriptHostPath, const std::string& archiveHostPath,
                                      std::string_view subdirectoryDosPath);

}  // namespace common
