// The names under which pkzip and pkunzip hold files that are not done yet.
// Such a file is made without a name where the file system allows, and gets
// one of these only for the moment of renaming it into place, or for its
// whole life where unnamed files can't be made. A process killed in between
// leaves it behind: the names carry the process ID, so that a later walk
// tells a dead run's leftover (removed) from a live run's work (left alone),
// and never packs either.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zipio {

// ".pkzip-PID-XXXXXX", six random letters or digits: the archive being written.
std::string ArchiveWorkName();
// ".pkunzip-PID-N": a file being extracted.
std::string ExtractedWorkName();

// The process a work file's name names, or nullopt for any other name.
std::optional<long> WorkFileProcess(std::string_view name);
// True when the process named is gone, so its work file is a leftover.
bool IsLeftoverWorkFile(std::string_view name);

}  // namespace zipio
