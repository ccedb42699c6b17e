// What the program search asks of each host, inside the host layer: which
// files are programs or batch files, how a directory and a name are joined,
// and which paths start from a root.
#pragma once

#include <string>
#include <string_view>

#include "host/program_search.h"

namespace host {

// True for a regular file (a link to one serves) that may be run as kind:
// executed, or read as a batch file.
bool UsableProgramFile(const std::string& hostPath, ProgramKind kind);

// True when name ends in extension (".EXE"), case ignored, and has more.
bool HasExtension(std::string_view name, std::string_view extension);

std::string JoinHostPath(const std::string& directory, std::string_view name);

// True for a path from a root (never one relative to the current directory).
bool IsFullHostPath(std::string_view hostPath);

}  // namespace host
