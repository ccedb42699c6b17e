// The start-up check that the outside archiver, extractor and viewer can be found.
#pragma once

namespace common {

// Looks up "PKZIP.EXE", "PKUNZIP.EXE" and "LIST.COM" along the search order
// (all three lookups are always made). Returns when all three were found;
// otherwise clears the screen, writes the three error lines and ends the
// program with exit status 0. Precondition: the toolkit is started.
void CheckOutsideTools();

}  // namespace common
