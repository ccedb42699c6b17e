// The free bytes a test stages through TROVEX_FREE_BYTES, so that exact
// free-space cases need no full disk. Inside the host layer.
#pragma once

#include <optional>

namespace host {

// The number TROVEX_FREE_BYTES holds; nullopt when it is unset or no number.
std::optional<long long> StagedFreeBytes();

}  // namespace host
