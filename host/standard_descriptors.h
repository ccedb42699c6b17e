// The three standard descriptors, made safe before a program opens anything.
#pragma once

namespace host {

// Puts /dev/null on each of descriptors 0, 1 and 2 that is closed. Without
// it the first file a program opens would get that number, and its
// messages (or a child's) would be written into that file: an archive, an
// erase script. Call first thing in main, before any thread is started.
// Ends the program with status 1 when /dev/null can't be opened.
void EnsureStandardDescriptors();

}  // namespace host
