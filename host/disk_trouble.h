// Telling a write that failed for the disk's sake (full, a quota, a size
// limit, no permission, a read-only or failing disk) from one refused for
// its place.
#pragma once

namespace host {

bool IsDiskTrouble(int error);

// True when the error says the disk has no room left: full, the user's
// share of it used up, or the file size limit met.
bool IsNoRoom(int error);

}  // namespace host
