// The first steps of every program.
#include "host/program_start.h"

#include <signal.h>

#include "host/standard_descriptors.h"

namespace host {

void StartProgram() {
  EnsureStandardDescriptors();
  signal(SIGXFSZ, SIG_IGN);
}

void IgnoreBrokenPipes() { signal(SIGPIPE, SIG_IGN); }

}  // namespace host
