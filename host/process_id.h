// Processes by their IDs: the running one's, and whether another has ended,
// by which work files a dead run left behind are told from a live run's.
#pragma once

namespace host {

long CurrentProcessId();

// True when no process of that ID runs any more (one the caller may not
// look at still runs).
bool ProcessIsGone(long processId);

}  // namespace host
