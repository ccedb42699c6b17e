// The start-up check that the outside archiver, extractor and viewer can be found.
#pragma once

namespace common {

// Looks up the command words "PKZIP", "PKUNZIP" and "LIST" with the
// interpreter's program search (host::FindProgram; all three lookups are
// always made). Returns when all three were found; otherwise clears the
// screen, writes the three error lines (which name PKZIP.EXE, PKUNZIP.EXE and
// LIST.COM) and ends the program with exit status 0. Precondition: the
// toolkit is started.
void CheckOutsideTools();

}  // namespace common
