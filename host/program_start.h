// What every program sets up first thing in main, before it opens anything
// or starts a thread.
#pragma once

namespace host {

// Makes the standard descriptors safe (EnsureStandardDescriptors) and
// ignores SIGXFSZ, so that a write past the file size limit fails with
// EFBIG, which the program reports and cleans up after like any failed
// write, instead of being killed half way with its work files left behind.
void StartProgram();

// Makes a write to a pipe whose reader has gone fail with EPIPE instead of
// ending the program by SIGPIPE, for programs that report failed writes.
void IgnoreBrokenPipes();

}  // namespace host
