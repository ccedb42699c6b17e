// getpid, and kill with signal 0, which only asks whether the process is there.
#include "host/process_id.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace host {

long CurrentProcessId() { return static_cast<long>(getpid()); }

bool ProcessIsGone(long processId) { return kill(static_cast<pid_t>(processId), 0) != 0 && errno == ESRCH; }

}  // namespace host
