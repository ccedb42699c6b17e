// The byte loop of a file's copy, which both sides of file_copy end in.
// Inside the host layer.
#pragma once

namespace host {

// Copies what in holds from its offset on to out; 0 or the errno.
int CopyBytes(int in, int out);

}  // namespace host
