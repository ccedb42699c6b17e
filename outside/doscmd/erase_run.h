// Runs of simple ERASE lines in a batch file (an erase script holds nothing
// else): carried out on several threads, since each erase mostly waits for
// the disk, with the same messages, status and erased files as running the
// lines one after another.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "outside/doscmd/line_parser.h"

namespace doscmd {

// The one name a simple erase line erases: ERASE or DEL with one argument
// that is no switch and no wildcard pattern, and no redirection. nullopt
// for any other line, which runs the ordinary way.
std::optional<std::string> SimpleEraseName(const ParsedLine& line);

struct EraseLinesResult {
  int lastStatus = 0;     // the status of the last line
  bool allErased = true;  // no line failed or kept its file
};

// Erases the names of a run of consecutive simple erase lines that are not
// echoed. The failures are reported in line order, each as ERASE reports it,
// and every name is erased or kept exactly as it would be by the lines run
// in order. Where no further thread can be made, the threads at hand (this
// one at least) do the work, with the same result.
EraseLinesResult RunEraseLines(const std::vector<std::string>& names);

}  // namespace doscmd
