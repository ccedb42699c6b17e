// A fuzz input as a file for code that opens archives by path, without a
// file on disk: one memory file per process (memfd), rewritten for each
// input, reached through its /proc/self/fd path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzsupport {

// The path of the process's memory file, now holding exactly data; empty
// when it can't be made or written.
std::string MemoryFileWith(const std::uint8_t* data, std::size_t size);

}  // namespace fuzzsupport
