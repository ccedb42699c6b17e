// The two operations of the command-line program: shrink a subdirectory into
// its archive, and restore it, without prompts.
#pragma once

#include <string_view>

#include "cmdline/exit_status.h"

namespace cmdline {

// Shrinks the subdirectory `name` of the current directory (used exactly as
// given) into NAME.DRS inside it and erases the tree's other files. Ends in
// the directory above the subdirectory once it was entered.
Ending ArchiveFromCommandLine(std::string_view name);

// Restores the subdirectory `name` from NAME.DRS inside it. Ends in the
// directory above the subdirectory once it was entered.
Ending RestoreFromCommandLine(std::string_view name);

}  // namespace cmdline
