// Telling a write that failed for the disk's sake (full, a quota, a size
// limit, no permission, a read-only or failing disk) from one refused for
// its place.
#pragma once

namespace host {

bool IsDiskTrouble(int error);

}  // namespace host
