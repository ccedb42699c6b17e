// The process environment as the programs see it: variables, PATH, the
// program's own directory, and the search for outside programs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

std::optional<std::string> GetEnvironment(const char* name);

// When TZ is unset, sets it to ":/etc/localtime", the zone the C library
// takes then anyway. With TZ unset the library looks at that file again on
// every local-time conversion; with TZ set it reads it once. Programs that
// convert the times of many files call this first; the programs they start
// inherit it. Call before any thread is started.
void PinLocalTimeZone();

// The PATH directories in order; ":" and ";" both separate.
std::vector<std::string> PathDirectories();

// Host directory of the running program (from /proc/self/exe).
std::string ProgramDirectory();

// True for a regular file (a link to one serves) that may be executed.
bool IsRunnableFile(const std::string& hostPath);

// FindOnPath(name): a bare name in the program's own directory, then in each
// PATH directory, never in the current directory; a name with a directory
// part there only. A DOS name "PKZIP.EXE" is also found as "PKZIP", either
// in any case. Only a runnable file counts (see IsRunnableFile). Returns the
// host path under which it was found.
std::optional<std::string> FindOnPath(std::string_view name);

}  // namespace host
