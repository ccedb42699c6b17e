// The start-up check that the outside archiver, extractor and viewer can be found.
#pragma once

#include <string>
#include <vector>

namespace common {

// Looks up the command words "PKZIP", "PKUNZIP" and "LIST" with the
// interpreter's program search (host::FindProgram; all three lookups are
// always made). Returns the tools not found, as the error lines name them
// ("PKZIP.EXE", "PKUNZIP.EXE", "LIST.COM"), in that order. When any is
// missing it has cleared the screen and written the three error lines and a
// fourth naming those missing; the caller then ends the program.
// Precondition: the toolkit is started.
std::vector<std::string> CheckOutsideTools();

// "PKZIP.EXE and LIST.COM": the names joined as a sentence lists them.
std::string JoinedNames(const std::vector<std::string>& names);

}  // namespace common
