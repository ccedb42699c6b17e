// Writing to and reading from file descriptors the way a terminal program
// must: writes loop until every byte is out, and EINTR is retried.
#pragma once

#include <string_view>
#include <sys/types.h>

namespace textui {

// Writes all of bytes; false on an error other than EINTR (errno tells which).
bool WriteAll(int fd, std::string_view bytes);

// One read(2), retried on EINTR: the bytes read, 0 at end of input, -1 on error.
ssize_t ReadSome(int fd, char* buffer, std::size_t size);

}  // namespace textui
