// The first steps of every program on Windows.
#include "host/program_start.h"

#include <stdlib.h>

#include "host/standard_descriptors.h"

namespace host {

namespace {

// A call of the C library given a closed descriptor reports EBADF, as on a
// POSIX host, instead of ending the program.
void IgnoreInvalidParameter(const wchar_t*, const wchar_t*, const wchar_t*, unsigned, uintptr_t) {}

}  // namespace

void StartProgram() {
  _set_invalid_parameter_handler(IgnoreInvalidParameter);
  EnsureStandardDescriptors();
}

// A write to a pipe whose reader is gone fails with an error here; there
// is no signal to ignore.
void IgnoreBrokenPipes() {}

}  // namespace host
