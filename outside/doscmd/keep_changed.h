// The moment after which ERASE keeps a file that changed, as the front ends
// pass it for the run of an erase script.
#pragma once

#include <time.h>

#include <optional>

namespace doscmd {

// TROVEX_KEEP_CHANGED_SINCE, "<seconds>.<nanoseconds>": the moment the
// archive check began. A file that may have changed since then was not
// checked as it is now, so ERASE keeps it. nullopt when the variable is
// unset. A value of another form is reported once and keeps every file.
// Read once; call it first on the main thread.
std::optional<timespec> KeepChangedSince();

}  // namespace doscmd
