// The three standard descriptors, made safe before a program opens anything.
#pragma once

#include "host/unique_fd.h"

namespace host {

// Puts /dev/null on each of descriptors 0, 1 and 2 that is closed. Without
// it the first file a program opens would get that number, and its
// messages (or a child's) would be written into that file: an archive, an
// erase script. Call first thing in main, before any thread is started.
// Ends the program with status 1 when /dev/null can't be opened.
void EnsureStandardDescriptors();

// Puts file in place of standard descriptor fd (0, 1 or 2), for a built-in
// whose stream is redirected, and returns a copy of what was there (none
// when fd was closed), not inherited by programs started later.
UniqueFd SwapInStandardDescriptor(int file, int fd);

// Puts the saved descriptor back at fd, or closes fd again when there was
// none.
void PutBackStandardDescriptor(const UniqueFd& saved, int fd);

}  // namespace host
