// What the thread budget asks of each host, inside the host layer.
#pragma once

#include <cstdint>
#include <optional>

namespace host {

// The memory the process may take at most, when a limit is set.
std::optional<std::uint64_t> MemoryLimit();

// The stack a new thread is made with.
std::uint64_t ThreadStackBytes();

}  // namespace host
