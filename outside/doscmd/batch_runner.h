// Batch files: read once, run line by line in this process with DOS echo
// rules and the %0-%9 parameters of the line that called them.
#pragma once

#include "outside/doscmd/session.h"

namespace doscmd {

// Runs a batch file under its call's redirections, and any batch file it
// hands control to, until the last one ends or EXIT is run. Echo starts as
// the session has it and is put back afterwards. Returns the status of the
// last command run; 1 instead of 0 when an ERASE of these batch files did
// not erase everything it named.
int RunBatch(BatchCall call, Session& session);

}  // namespace doscmd
